// The window kit: the text crossing, the message boxes and their recorder, the check list and the
// program's pictures.

#include "text/gbk.h"
#include "ui/kit/app_icon.h"
#include "ui/kit/check_list.h"
#include "ui/kit/look.h"
#include "ui/kit/message_box.h"
#include "ui/kit/widget_text.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using lorvane::MessageBox;

namespace {

// Tests the window kit: turning GBK text into widget text and back, message boxes with their
// recorder and answers set in advance, the check list's rows and model in a real table view, and
// the program's pictures. Each test function, and each data row, gets a fresh MessageBox::Recorder
// from init(), so a test's boxes() holds only the boxes asked for during that test. A box that
// really shows blocks its caller, so close_box_when_shown starts a polling timer first; that timer
// notes how the box looks and closes it from inside the box's own event loop. The two
// numbered_rows helpers build rows whose keys match their running numbers, which lets the removal
// tests check that keys and cells still move together.
QByteArray bytes(const lorvane::Text& text) {
    return QByteArray::fromStdString(text);
}

// The ways close_box_when_shown can end a shown box. Each one maps to one branch of its switch,
// and the data table pairs each with the answer it should give.
enum class Close { ok_button, cancel_button, escape, enter, close_box };

// A snapshot of a shown box, filled inside the timer. found stays false if no box ever appeared,
// so tests check it first. has_owner starts true, so the !has_owner check passes only once a box
// without a parent has really been seen. button_texts are sorted so the check does not depend on
// how the style lays the buttons out.
struct SeenBox {
    bool found = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString title;
    QString text;
    Qt::WindowModality modality = Qt::NonModal;
    bool has_owner = true;
    QStringList button_texts;
};

// Waits for the message box to come up, notes how it looks, and closes it the way a user would.
void close_box_when_shown(SeenBox& seen, Close how) {
    // The timer has no parent and deletes itself once it has found a box. It must be started
    // before the blocking call, because it fires inside the nested event loop the box runs while
    // it is shown.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, how] {
        // The boxes are application-modal and have no owner, so they are found as the active modal
        // widget. Until a visible box is there, each tick just returns and polls again 5 ms later.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        // The timer is stopped before the click, so closing the box cannot make it fire again and
        // take a snapshot of a later box.
        poll->stop();
        poll->deleteLater();
        // The last member, the button texts, starts empty and is filled by the loop below.
        seen = {true,        box->icon(),           box->standardButtons(),   box->windowTitle(),
                box->text(), box->windowModality(), box->parent() != nullptr, {}};
        for (QAbstractButton* button : box->buttons()) {
            seen.button_texts.append(button->text());
        }
        seen.button_texts.sort();
        switch (how) {
        case Close::ok_button:
            box->button(QMessageBox::Ok)->click();
            break;
        case Close::cancel_button:
            box->button(QMessageBox::Cancel)->click();
            break;
        case Close::escape:
            // Esc and Enter go through the box's own key handling, the same as real keys. The data
            // table states the answer each one must give: Esc abandons a question or warning, and
            // Enter takes the default OK.
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Close::enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Close::close_box:
            box->close();
            break;
        }
    });
    poll->start();
}

std::vector<lorvane::CheckListRow> numbered_rows(int count) {
    std::vector<lorvane::CheckListRow> rows;
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        rows.push_back({"key" + n, {n, "name" + n, "http://" + n}});
    }
    return rows;
}

// Reads column 0, the running number, of every row the model shows, converting each from GBK to
// widget text.
QStringList first_column(const lorvane::CheckListModel& model) {
    QStringList texts;
    for (int row = 0; row < model.row_count(); ++row) {
        texts << lorvane::to_qstring(model.cell(row, 0));
    }
    return texts;
}

// Three headers with the widths 50, 150 and 239. checkList_setup_looksAsDrawn compares these
// widths with the view's column widths.
const std::vector<lorvane::CheckListColumn> history_columns() {
    return {{lorvane::gbk("序号"), 50}, {lorvane::gbk("浏览日期"), 150}, {lorvane::gbk("网页标题"), 239}};
}

} // namespace

// Declared before the first _data() table names them as columns.
Q_DECLARE_METATYPE(MessageBox::Kind)
Q_DECLARE_METATYPE(Close)

class GuiLayerTest : public QObject {
    Q_OBJECT

private slots:
    // Applied once, before any test. The setup test compares the view's palette with the
    // application palette that this call leaves behind.
    void initTestCase() { lorvane::apply_program_look(); }
    // A new recorder for every test function and every data row. cleanup ends it, so no test sees
    // the boxes of another.
    void init() { boxes_.emplace(); }
    void cleanup() { boxes_.reset(); }

    void widgetText_gbkAndWidgetText_convertBothWays_data();
    void widgetText_gbkAndWidgetText_convertBothWays();
    void widgetText_unconvertible_becomesPlaceholder();

    void messageBox_nextAnswer_answersOnceWithoutShowing();
    void messageBox_withoutRecorder_keepsNothing();
    void messageBox_shownAndClosed_looksAndAnswersAsChosen_data();
    void messageBox_shownAndClosed_looksAndAnswersAsChosen();

    void checkList_tickAndRemoveRows_keepsRunningNumbers();
    void checkListRows_partsOfSharedTextAndCopies_readBackAsGiven();
    void checkListRows_rowsMadeApartOverOneText_appendAsTheyWere();
    void checkList_removeTickedRows_removesOnlyTheRowsTheStoreRemoved();
    void checkList_appendRows_showsThemWhereTheOrderPutsThem_data();
    void checkList_appendRows_showsThemWhereTheOrderPutsThem();
    void checkList_removeRows_dropsTheValidIndicesOnly_data();
    void checkList_removeRows_dropsTheValidIndicesOnly();
    void checkList_removeManyTickedRows_keepsTheTicksOfTheRest();
    void checkList_rowsRemovedWhileShown_listPaintedOnce_data();
    void checkList_rowsRemovedWhileShown_listPaintedOnce();
    void checkList_clickOnCheckBox_ticksRow();
    void checkList_severalRowsSelected_currentRowIsTheFirst();
    void checkList_setup_looksAsDrawn();

    void appIcon_everySize_isDrawn();
    void browsePicture_rendered_is40By20WithGlobeAndWord_data();
    void browsePicture_rendered_is40By20WithGlobeAndWord();
    void browsePicture_wideFont_wordIsNotCut();

private:
    // Optional, so a test can end the recorder and start a new one. While it is engaged, it logs
    // every MessageBox call in call order, including calls answered in advance.
    std::optional<MessageBox::Recorder> boxes_;
};

// Each row pairs widget text with the GBK bytes expected in both directions, so one table checks
// to_qstring and from_qstring. The empty row checks that nothing maps to nothing.
void GuiLayerTest::widgetText_gbkAndWidgetText_convertBothWays_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QByteArray>("gbk");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ascii address") << u"http://a.example/?v=1&x=2"_s << QByteArray("http://a.example/?v=1&x=2");
    QTest::newRow("two-byte characters") << u"浏览"_s << QByteArray("\xe4\xaf\xc0\xc0");
    QTest::newRow("full-width colon") << u"信息："_s << QByteArray("\xd0\xc5\xcf\xa2\xa3\xba");
    QTest::newRow("mixed") << u"PPTV解析"_s << QByteArray("PPTV\xbd\xe2\xce\xf6");
}

void GuiLayerTest::widgetText_gbkAndWidgetText_convertBothWays() {
    QFETCH(QString, widget);
    QFETCH(QByteArray, gbk);
    // Bytes to widget text first, then widget text back to bytes. Both must land on the paired
    // value.
    QCOMPARE(lorvane::to_qstring(gbk.toStdString()), widget);
    QCOMPARE(bytes(lorvane::from_qstring(widget)), gbk);
}

void GuiLayerTest::widgetText_unconvertible_becomesPlaceholder() {
    // A character GBK lacks is stored as "?"; a byte that starts no GBK character shows as U+FFFD.
    QCOMPARE(bytes(lorvane::from_qstring(u"a\U0001F600b"_s)), QByteArray("a?b"));
    QCOMPARE(lorvane::to_qstring("a\xff"), u"a\uFFFD"_s);
}

// An answer set in advance is used by exactly one box and shows nothing. OK makes the question
// true and Cancel makes the warning false.
void GuiLayerTest::messageBox_nextAnswer_answersOnceWithoutShowing() {
    MessageBox::setNextAnswer(MessageBox::Ok);
    QVERIFY(MessageBox::question(lorvane::gbk("替换?")));
    // No modal widget is up, which proves the box was answered without being shown.
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    MessageBox::setNextAnswer(MessageBox::Cancel);
    QVERIFY(!MessageBox::warning(lorvane::gbk("删除?"), lorvane::gbk("删除选中项操作")));

    // The answer was used up: this box is really shown, and Esc abandons it.
    SeenBox seen;
    close_box_when_shown(seen, Close::escape);
    QVERIFY(!MessageBox::question(lorvane::gbk("再问")));
    QVERIFY(seen.found);

    // All three calls are logged in order: the two answered in advance and the one really shown.
    // The question asked without a title is logged with the default title it was given.
    const std::vector<MessageBox::Record>& log = boxes_->boxes();
    QCOMPARE(log.size(), std::size_t{3});
    QVERIFY(log[0].kind == MessageBox::Kind::question);
    QCOMPARE(bytes(log[0].text), bytes(lorvane::gbk("替换?")));
    QCOMPARE(bytes(log[0].title), QByteArray("\xd0\xc5\xcf\xa2\xa3\xba")); // 信息：
    QVERIFY(log[1].kind == MessageBox::Kind::warning);
    QCOMPARE(bytes(log[1].title), bytes(lorvane::gbk("删除选中项操作")));
    QCOMPARE(bytes(log[2].text), bytes(lorvane::gbk("再问")));

    // clear empties the log while the recorder stays alive.
    boxes_->clear();
    QVERIFY(boxes_->boxes().empty());
}

void GuiLayerTest::messageBox_withoutRecorder_keepsNothing() {
    // Boxes asked for while no recorder lives, as in the program, are kept nowhere.
    boxes_.reset();
    // The answer is set even with no recorder, so this box is answered without showing and the
    // test does not block.
    MessageBox::setNextAnswer(MessageBox::Ok);
    MessageBox::information(lorvane::gbk("无人记录"));

    boxes_.emplace();
    QVERIFY(boxes_->boxes().empty());
    MessageBox::setNextAnswer(MessageBox::Ok);
    MessageBox::information(lorvane::gbk("有人记录"));
    // Exactly one record, so the box asked for before this recorder existed was never kept for it.
    QCOMPARE(boxes_->boxes().size(), std::size_t{1});
    QCOMPARE(bytes(boxes_->boxes()[0].text), bytes(lorvane::gbk("有人记录")));

    // A recorder that has ended keeps no hold: the next one sees only its own boxes.
    boxes_.reset();
    MessageBox::setNextAnswer(MessageBox::Ok);
    MessageBox::information(lorvane::gbk("又无人记录"));
    boxes_.emplace();
    QVERIFY(boxes_->boxes().empty());
}

// The icon and buttons columns are stored as int and compared through int casts. An information
// box shows OK only and answers true however it is closed. Warning and question boxes show OK and
// Cancel, and Esc or the close box counts as not confirmed. A row with an empty title expects the
// default title.
void GuiLayerTest::messageBox_shownAndClosed_looksAndAnswersAsChosen_data() {
    QTest::addColumn<MessageBox::Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Close>("close");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<bool>("confirmed");

    // Button sets as ints, matching the int columns above. For example, ok_cancel is the Ok and
    // Cancel flags ORed together.
    const int ok = QMessageBox::Ok;
    const int ok_cancel = QMessageBox::Ok | QMessageBox::Cancel;
    // A null title becomes empty GBK text after from_qstring; the box then shows the default title
    // instead.
    const QString none;
    QTest::newRow("information, default title") << MessageBox::Kind::information << none << Close::ok_button
                                                << int(QMessageBox::Information) << ok << u"信息："_s << true;
    QTest::newRow("information, own title, Esc")
        << MessageBox::Kind::information << u"提示:未选中任何一行!"_s << Close::escape << int(QMessageBox::Information)
        << ok << u"提示:未选中任何一行!"_s << true;
    QTest::newRow("warning, OK") << MessageBox::Kind::warning << u"危险的清空操作"_s << Close::ok_button
                                 << int(QMessageBox::Warning) << ok_cancel << u"危险的清空操作"_s << true;
    QTest::newRow("warning, Cancel") << MessageBox::Kind::warning << u"危险的清空操作"_s << Close::cancel_button
                                     << int(QMessageBox::Warning) << ok_cancel << u"危险的清空操作"_s << false;
    QTest::newRow("warning, close box") << MessageBox::Kind::warning << u"删除选中项操作"_s << Close::close_box
                                        << int(QMessageBox::Warning) << ok_cancel << u"删除选中项操作"_s << false;
    QTest::newRow("question, Esc") << MessageBox::Kind::question << none << Close::escape << int(QMessageBox::Question)
                                   << ok_cancel << u"信息："_s << false;
    QTest::newRow("question, OK") << MessageBox::Kind::question << none << Close::ok_button
                                  << int(QMessageBox::Question) << ok_cancel << u"信息："_s << true;
    // Like the system's own boxes, OK is the box's default button.
    QTest::newRow("question, Enter") << MessageBox::Kind::question << none << Close::enter << int(QMessageBox::Question)
                                     << ok_cancel << u"信息："_s << true;
}

// The closing timer is started before the call, because the call returns only after the box is
// closed.
void GuiLayerTest::messageBox_shownAndClosed_looksAndAnswersAsChosen() {
    QFETCH(MessageBox::Kind, kind);
    QFETCH(QString, title);
    QFETCH(Close, close);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(QString, shownTitle);
    QFETCH(bool, confirmed);

    const lorvane::Text text = lorvane::gbk("显示名称已存在!是否替换链接内容?");
    const lorvane::Text gbk_title = lorvane::from_qstring(title);
    SeenBox seen;
    close_box_when_shown(seen, close);
    // Starts true because information returns nothing. Its rows expect confirmed true, so the last
    // comparison still holds for them.
    bool answer = true;
    switch (kind) {
    case MessageBox::Kind::information:
        MessageBox::information(text, gbk_title);
        break;
    case MessageBox::Kind::warning:
        answer = MessageBox::warning(text, gbk_title);
        break;
    case MessageBox::Kind::question:
        answer = MessageBox::question(text, gbk_title);
        break;
    }

    QVERIFY(seen.found);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(int(seen.buttons), buttons);
    QCOMPARE(seen.title, shownTitle);
    QCOMPARE(seen.text, u"显示名称已存在!是否替换链接内容?"_s);
    // Application-modal with no parent: the box blocks the whole program and does not depend on
    // any window.
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    QVERIFY(!seen.has_owner);
    // The buttons speak the program's language.
    QStringList expected_texts{u"确定"_s};
    if (buttons & QMessageBox::Cancel) {
        expected_texts.append(u"取消"_s);
    }
    expected_texts.sort();
    QCOMPARE(seen.button_texts, expected_texts);
    QCOMPARE(answer, confirmed);
    // One record per call. Its title is the title actually shown, in GBK, so the recorder keeps
    // the default title when that was used.
    QCOMPARE(boxes_->boxes().size(), std::size_t{1});
    QCOMPARE(bytes(boxes_->boxes()[0].title), bytes(lorvane::from_qstring(shownTitle)));
}

void GuiLayerTest::checkListRows_partsOfSharedTextAndCopies_readBackAsGiven() {
    const std::string file = "k1=title one|http://a\r\nk2=|http://b\r\n";
    // Three cells per row, counted after the key. Asking for cell 3 or higher reads empty, as
    // checked below.
    lorvane::CheckListRows rows(3);
    // Parts of the shared text may be named before the text is handed over, as the history list does.
    rows.add_row(lorvane::TextSpan{0, 2});
    rows.add_cell("1");
    rows.add_cell(lorvane::TextSpan{3, 9});
    rows.add_cell(lorvane::TextSpan{13, 8});
    rows.add_row(lorvane::TextSpan{23, 2});
    rows.add_cell("2"); // the row's last two cells were not given: they show empty
    rows.add_row(std::string_view("copied key"));
    rows.add_cell(lorvane::TextSpan{1000, 4}); // not a part of the text: shows empty
    // The text is handed over only after the spans have been named. Each span is read against it
    // from then on.
    rows.share(file);

    QCOMPARE(rows.size(), std::size_t{3});
    QCOMPARE(QByteArray::fromStdString(std::string(rows.key(0))), QByteArray("k1"));
    QCOMPARE(QByteArray::fromStdString(std::string(rows.cell(0, 1))), QByteArray("title one"));
    QCOMPARE(QByteArray::fromStdString(std::string(rows.cell(0, 2))), QByteArray("http://a"));
    QCOMPARE(QByteArray::fromStdString(std::string(rows.key(1))), QByteArray("k2"));
    QCOMPARE(QByteArray::fromStdString(std::string(rows.cell(1, 0))), QByteArray("2"));
    QVERIFY(rows.cell(1, 1).empty() && rows.cell(1, 2).empty());
    QCOMPARE(QByteArray::fromStdString(std::string(rows.key(2))), QByteArray("copied key"));
    QVERIFY(rows.cell(2, 0).empty());
    QVERIFY(rows.cell(0, 3).empty()); // past the last column

    // A changed cell is a copy of its own; removed rows take their cells with them.
    rows.set_cell(0, 1, "new title");
    // Flags are given per row in order. Row 1 (k2) is dropped, and row 2 has no flag, so it stays.
    // This leaves k1 and "copied key".
    rows.remove(std::vector<bool>{false, true});
    QCOMPARE(rows.size(), std::size_t{2});
    QCOMPARE(QByteArray::fromStdString(std::string(rows.cell(0, 1))), QByteArray("new title"));
    QCOMPARE(QByteArray::fromStdString(std::string(rows.key(1))), QByteArray("copied key"));
    // Drops just the first row here, so "copied key" moves up to index 0.
    rows.remove(0, 0);
    QCOMPARE(QByteArray::fromStdString(std::string(rows.key(0))), QByteArray("copied key"));

    // The model shows the rows as they are, every row unticked.
    lorvane::CheckListModel model(history_columns());
    model.set_rows(std::move(rows));
    QCOMPARE(model.row_count(), 1);
    QCOMPARE(bytes(model.key(0)), QByteArray("copied key"));
    QCOMPARE(model.keys(), lorvane::TextList{"copied key"});
    QVERIFY(!model.is_ticked(0));
}

// Rows made in two parts over one file, as a long history's halves are: the second's parts of the
// file stay parts of it, its copies follow the first's.
void GuiLayerTest::checkListRows_rowsMadeApartOverOneText_appendAsTheyWere() {
    // The second part's spans point further into the same text: {17, 2} is "k2" and {20, 3} is
    // "two".
    const std::string file = "k1=one|http://a\r\nk2=two|http://b\r\n";
    lorvane::CheckListRows first(2);
    first.add_row(lorvane::TextSpan{0, 2});
    first.add_cell("1");
    first.add_cell(lorvane::TextSpan{3, 3});
    lorvane::CheckListRows second(2);
    second.add_row(lorvane::TextSpan{17, 2});
    second.add_cell("2");
    second.add_cell(lorvane::TextSpan{20, 3});
    second.add_row(std::string_view("copied"));
    second.add_cell("3");
    // The second part's rows are added after the first's, and its spans stay spans. share is
    // called once, on the combined rows, after the append.
    first.append_sharing_text(second);
    first.share(file);

    QCOMPARE(first.size(), std::size_t{3});
    const auto text = [&first](std::size_t row, std::size_t column) {
        return QByteArray::fromStdString(std::string(column == 0 ? first.key(row) : first.cell(row, column - 1)));
    };
    // The copied row was given only one cell, so its second cell reads empty.
    const QList<QByteArrayList> expected{{"k1", "1", "one"}, {"k2", "2", "two"}, {"copied", "3", ""}};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            QCOMPARE(text(row, column), expected[static_cast<qsizetype>(row)][static_cast<qsizetype>(column)]);
        }
    }
    // Row 1's cell 1 is "two", from {20, 3}. It still has a span, so the append did not turn it
    // into a copy.
    QVERIFY(first.shared_span(1, 1).has_value()); // still a part of the file, not a copy
}

namespace {

// Rows "k<i>" with cells "<i>", "title <i>" and "x", the title a part of a shared text.
lorvane::CheckListRows numbered_rows(int first, int count) {
    // Each title's span starts where the shared text ends before it is added. For first = 3,
    // "title 3" is at {0, 7} and "title 4" is at {7, 7} in "title 3title 4".
    lorvane::CheckListRows rows(3);
    std::string shared;
    for (int i = first; i < first + count; ++i) {
        const std::string title = "title " + std::to_string(i);
        rows.add_row(std::string_view("k" + std::to_string(i)));
        rows.add_cell(std::to_string(i));
        rows.add_cell(lorvane::TextSpan{shared.size(), title.size()});
        rows.add_cell("x");
        shared += title;
    }
    rows.share(shared);
    return rows;
}

// Formats each shown row as key, "+" if ticked, ":" and cell 1. A ticked row k1 gives "k1+:title
// 1". cell 0 is the running number, so cell 1 is the title.
QStringList shown_keys(const lorvane::CheckListModel& model) {
    QStringList keys;
    for (int row = 0; row < model.row_count(); ++row) {
        keys << QString::fromStdString(model.key(row)) + (model.is_ticked(row) ? u"+"_s : QString()) + u':' +
                    QString::fromStdString(model.cell(row, 1));
    }
    return keys;
}

} // namespace

// The orders in each row's "order" value are applied before the append, and "own" applies none.
// Each row's expected list gives where the two new rows land, unticked, for that order.
void GuiLayerTest::checkList_appendRows_showsThemWhereTheOrderPutsThem_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("shown");
    // k1 is ticked before the rows k3 and k4 come; new rows come unticked.
    QTest::newRow("own order") << u"own"_s
                               << QStringList{u"k1+:title 1"_s, u"k2:title 2"_s, u"k3:title 3"_s, u"k4:title 4"_s};
    QTest::newRow("reversed") << u"reversed"_s
                              << QStringList{u"k4:title 4"_s, u"k3:title 3"_s, u"k2:title 2"_s, u"k1+:title 1"_s};
    QTest::newRow("a sorted order") << u"table"_s
                                    << QStringList{u"k2:title 2"_s, u"k1+:title 1"_s, u"k3:title 3"_s, u"k4:title 4"_s};
    QTest::newRow("a filter") << u"filter"_s << QStringList{u"k2:title 2"_s, u"k3:title 3"_s, u"k4:title 4"_s};
}

void GuiLayerTest::checkList_appendRows_showsThemWhereTheOrderPutsThem() {
    QFETCH(QString, order);
    QFETCH(QStringList, shown);
    lorvane::CheckListModel model(history_columns());
    model.set_rows(numbered_rows(1, 2));
    model.set_ticked(0, true);
    if (order == u"reversed"_s) {
        model.show_in_own_order(true);
    } else if (order == u"table"_s) {
        model.show_in_order({1, 0});
    } else if (order == u"filter"_s) {
        model.show_matching({0, 1});
    }
    // inserted counts rows, not signals: one signal for rows 2 to 3 adds 2. resets counts model
    // resets.
    int inserted = 0;
    int resets = 0;
    connect(&model, &QAbstractItemModel::rowsInserted, [&inserted](const QModelIndex&, int first, int last) {
        inserted += last - first + 1;
    });
    connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    model.append_rows(numbered_rows(3, 2));

    QCOMPARE(shown_keys(model), shown);
    // all_rows counts every row, shown or not, so the filter case still holds four.
    QCOMPARE(model.all_rows().size(), std::size_t{4});
    // A view learns of the rows once: as inserted rows where they go at the end, else anew.
    QCOMPARE(inserted + resets, order == u"own"_s ? 2 : 1);
    QCOMPARE(resets, order == u"own"_s ? 0 : 1);
    // A ticked row that a filter hides stays ticked.
    QCOMPARE(model.ticked_keys(), lorvane::TextList{"k1"});
}

// Ticks go in through setData with the check-state role, as a view would send them. ticked_rows
// lists them in ascending row order.
void GuiLayerTest::checkList_tickAndRemoveRows_keepsRunningNumbers() {
    lorvane::CheckListModel model(history_columns());
    model.set_rows(numbered_rows(3));
    QVERIFY(model.ticked_rows().empty());

    QVERIFY(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(model.data(model.index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(model.ticked_rows(), (std::vector<int>{0, 2}));

    // Rows 0 and 2 go. Only key2 is left, and it keeps the running number "2" it was built with.
    model.remove_rows(model.ticked_rows());
    QCOMPARE(model.row_count(), 1);
    // The remaining row keeps its running number and its key until the list is rebuilt.
    QCOMPARE(first_column(model), QStringList{u"2"_s});
    QCOMPARE(bytes(model.key(0)), QByteArray("key2"));
    QCOMPARE(bytes(model.cell(0, 2)), QByteArray("http://2"));
    QVERIFY(!model.is_ticked(0));

    // After clear, asking for a cell in a row that no longer exists reads as empty text.
    model.clear();
    QCOMPARE(model.row_count(), 0);
    QCOMPARE(bytes(model.cell(0, 0)), QByteArray());
}

void GuiLayerTest::checkList_removeTickedRows_removesOnlyTheRowsTheStoreRemoved() {
    lorvane::CheckListModel model(history_columns());
    model.set_rows(numbered_rows(5));
    // Ticked in the order 4, 1, 2, but ticked_keys lists them in row order: key2, key3, key5.
    model.set_ticked(4, true);
    model.set_ticked(1, true);
    model.set_ticked(2, true);
    QCOMPARE(model.ticked_keys(), (lorvane::TextList{"key2", "key3", "key5"}));

    // The store removed key2 and key5 but not key3: its row stays, still ticked.
    model.remove_ticked_rows({true, false, true});
    QCOMPARE(first_column(model), (QStringList{u"1"_s, u"3"_s, u"4"_s}));
    QCOMPARE(model.ticked_keys(), lorvane::TextList{"key3"});
    QVERIFY(model.is_ticked(1));

    // A report shorter than the ticked rows removes none beyond it.
    model.set_ticked(0, true);
    // The ticked rows are now key1 and key3. {false} removes nothing, and key3 has no flag, so it
    // stays.
    model.remove_ticked_rows({false});
    QCOMPARE(first_column(model), (QStringList{u"1"_s, u"3"_s, u"4"_s}));
    // Removes key1, the first ticked row. key3 has no flag again and keeps both its row and its
    // tick.
    model.remove_ticked_rows({true});
    QCOMPARE(first_column(model), (QStringList{u"3"_s, u"4"_s}));
    QCOMPARE(model.ticked_keys(), lorvane::TextList{"key3"});
}

void GuiLayerTest::checkList_removeRows_dropsTheValidIndicesOnly_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<std::vector<int>>("remove");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<QStringList>("firstNumbers");

    // In "duplicates and out of range", row 3 is the only valid index: the second 3, -1, 4 (equal
    // to the count) and 99 are all dropped. A run of three neighbours in six rows leaves 1, 5 and
    // 6. Removing every even index in 1000 rows leaves the 500 rows numbered 2, 4, 6 and so on.
    QTest::newRow("any order") << 5 << std::vector<int>{3, 0} << 3 << QStringList{u"2"_s, u"3"_s, u"5"_s};
    QTest::newRow("duplicates and out of range")
        << 4 << std::vector<int>{3, 3, -1, 4, 99} << 3 << QStringList{u"1"_s, u"2"_s, u"3"_s};
    QTest::newRow("a run of neighbours") << 6 << std::vector<int>{1, 2, 3} << 3 << QStringList{u"1"_s, u"5"_s, u"6"_s};
    QTest::newRow("nothing") << 2 << std::vector<int>{} << 2 << QStringList{u"1"_s, u"2"_s};
    std::vector<int> every_other;
    for (int row = 0; row < 1000; row += 2) {
        every_other.push_back(row);
    }
    QTest::newRow("many separate rows") << 1000 << every_other << 500 << QStringList{u"2"_s, u"4"_s, u"6"_s};
}

void GuiLayerTest::checkList_removeRows_dropsTheValidIndicesOnly() {
    QFETCH(int, count);
    QFETCH(std::vector<int>, remove);
    QFETCH(int, remaining);
    QFETCH(QStringList, firstNumbers);

    lorvane::CheckListModel model(history_columns());
    model.set_rows(numbered_rows(count));
    model.remove_rows(remove);
    QCOMPARE(model.row_count(), remaining);
    // The Qt count a view reads agrees with the model's own count.
    QCOMPARE(model.rowCount(), remaining);
    // Compares only the first few running numbers the data row lists.
    QCOMPARE(first_column(model).mid(0, firstNumbers.size()), firstNumbers);
    // Each row still carries the key it was built from.
    for (int row = 0; row < model.row_count(); ++row) {
        // Matching key and running number shows that cells and keys were removed together, row by
        // row.
        QCOMPARE(bytes(model.key(row)), "key" + bytes(model.cell(row, 0)));
    }
}

void GuiLayerTest::checkList_removeManyTickedRows_keepsTheTicksOfTheRest() {
    // Ticked rows far apart, more than are removed one run at a time: the store removed all but
    // those of keys 151 and 301, whose rows stay ticked where they now stand.
    constexpr int count = 400;
    lorvane::CheckListModel model(history_columns());
    model.set_rows(numbered_rows(count));
    std::vector<bool> removed;
    // Ticks rows 0, 3, ... 399, 134 rows in all. Each gets a flag in the same order, true except
    // for rows 150 (key151) and 300 (key301). That makes 132 removed and 268 left.
    for (int row = 0; row < count; row += 3) {
        model.set_ticked(row, true);
        removed.push_back(row != 150 && row != 300);
    }
    model.remove_ticked_rows(removed);

    QCOMPARE(model.row_count(), count - static_cast<int>(std::count(removed.begin(), removed.end(), true)));
    QCOMPARE(model.ticked_keys(), (lorvane::TextList{"key151", "key301"}));
    QStringList expected;
    for (int row = 0; row < count; ++row) {
        if (row % 3 != 0 || row == 150 || row == 300) {
            expected << QString::number(row + 1);
        }
    }
    QCOMPARE(first_column(model), expected);
    for (int row = 0; row < model.row_count(); ++row) {
        QCOMPARE(bytes(model.key(row)), "key" + bytes(model.cell(row, 0)));
    }
}

// Rows to remove from a 1000-row list shown in a view: one row, four rows in a few runs, and 100
// rows ten apart.
void GuiLayerTest::checkList_rowsRemovedWhileShown_listPaintedOnce_data() {
    QTest::addColumn<std::vector<int>>("remove");

    QTest::newRow("one row") << std::vector<int>{3};
    QTest::newRow("a few runs") << std::vector<int>{0, 1, 7, 20};
    std::vector<int> far_apart;
    for (int row = 0; row < 1000; row += 10) {
        far_apart.push_back(row);
    }
    QTest::newRow("rows far apart") << far_apart;
}

void GuiLayerTest::checkList_rowsRemovedWhileShown_listPaintedOnce() {
    QFETCH(std::vector<int>, remove);

    lorvane::CheckListModel model(history_columns());
    model.set_rows(numbered_rows(1000));
    QTableView view;
    lorvane::setup_check_list(view, model);
    view.resize(500, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Lets the first paints run before counting starts, so only paints after the removal are
    // counted.
    QCoreApplication::processEvents();

    struct PaintCounter : QObject {
        int paints = 0;
        // Returns false, so each paint still reaches the viewport and is only counted.
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    view.viewport()->installEventFilter(&counter);
    model.remove_rows(remove);
    // Waits for at least one paint. The loop below then gives any paint the view put off time to
    // arrive before exactly one is required.
    QTRY_VERIFY(counter.paints > 0);
    // Whatever the view had put off has run by now.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents();
    }
    QCOMPARE(counter.paints, 1);
    // The view still starts at the top row after the removal.
    QCOMPARE(view.rowAt(0), 0);
    QCOMPARE(model.row_count(), 1000 - static_cast<int>(remove.size()));
}

void GuiLayerTest::checkList_clickOnCheckBox_ticksRow() {
    lorvane::CheckListModel model(history_columns());
    QTableView view;
    // The view is set up before the rows exist, so it must follow rows set into the model later.
    lorvane::setup_check_list(view, model);
    model.set_rows(numbered_rows(3));
    view.resize(500, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Where the style puts the check box of row 1.
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.rect = view.visualRect(model.index(1, 0));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = u"2"_s;
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    QVERIFY(box.isValid());

    // The first click ticks row 1, and a second click on the same spot unticks it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(model.ticked_rows(), std::vector<int>{1});
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    QVERIFY(model.ticked_rows().empty());
}

void GuiLayerTest::checkList_severalRowsSelected_currentRowIsTheFirst() {
    lorvane::CheckListModel model(history_columns());
    QTableView view;
    lorvane::setup_check_list(view, model);
    model.set_rows(numbered_rows(5));
    // With no rows selected, current_row is -1.
    QCOMPARE(lorvane::current_row(view), -1);

    // A ticked row that is not selected does not count.
    model.set_ticked(0, true);
    QCOMPARE(lorvane::current_row(view), -1);

    const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // Row 3 is selected before row 1, yet current_row gives 1, the lowest selected row, not the
    // last one selected.
    view.selectionModel()->select(model.index(3, 0), rows);
    view.selectionModel()->select(model.index(1, 0), rows);
    QCOMPARE(lorvane::current_row(view), 1);

    // Removing the selected row 1 leaves the old row 3, now at index 2, selected.
    model.remove_rows({1});
    QCOMPARE(lorvane::current_row(view), 2);

    view.clearSelection();
    QCOMPARE(lorvane::current_row(view), -1);
}

void GuiLayerTest::checkList_setup_looksAsDrawn() {
    lorvane::CheckListModel model(history_columns());
    QTableView view;
    lorvane::setup_check_list(view, model);
    model.set_rows(numbered_rows(2));

    // setup_check_list sets these: whole rows are selected, several may be selected, cells cannot
    // be edited, there is no frame, the grid is shown, sorting is off, the row header is hidden,
    // and headers are left-aligned and clickable.
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view.frameShape(), QFrame::NoFrame);
    QVERIFY(view.showGrid());
    QVERIFY(!view.isSortingEnabled());
    QVERIFY(view.verticalHeader()->isHidden());
    QVERIFY(view.horizontalHeader()->sectionsClickable());
    QCOMPARE(view.horizontalHeader()->defaultAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // The widths come from history_columns.
    QCOMPARE(view.columnWidth(0), 50);
    QCOMPARE(view.columnWidth(1), 150);
    QCOMPARE(view.columnWidth(2), 239);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"浏览日期"_s);
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    // Every row has the same height.
    QCOMPARE(view.rowHeight(0), view.rowHeight(1));

    const QPalette palette = view.palette();
    // The inactive highlight equals the active one, so a selection looks the same when the view
    // loses focus. Base and text come from the application palette that initTestCase set.
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::Highlight),
             palette.color(QPalette::Active, QPalette::Highlight));
    QCOMPARE(palette.color(QPalette::Active, QPalette::Base), QApplication::palette().color(QPalette::Base));
    QCOMPARE(palette.color(QPalette::Active, QPalette::Text), QApplication::palette().color(QPalette::Text));
}

void GuiLayerTest::appIcon_everySize_isDrawn() {
    const QIcon icon = lorvane::app_icon();
    const QList<QSize> sizes = icon.availableSizes();
    // Every one of these square sizes must be present in the icon.
    for (const int side : {256, 48, 32, 24, 16}) {
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
        // The box's front corner lies a little below the middle: drawn, not left transparent.
        const QImage image = icon.pixmap(side, side).toImage();
        QCOMPARE(image.size(), QSize(side, side));
        // For example, at side 16 the pixel checked is (8, 12), and its alpha must be 255.
        QCOMPARE(qAlpha(image.pixel(side / 2, side * 3 / 4)), 255);
    }
    QVERIFY(!QApplication::windowIcon().isNull());
}

void GuiLayerTest::browsePicture_rendered_is40By20WithGlobeAndWord_data() {
    QTest::addColumn<QColor>("background");
    // One light and one dark toolbar color. The picture must read on both.
    QTest::newRow("light toolbar") << QColor(232, 232, 232);
    QTest::newRow("dark toolbar") << QColor(50, 52, 56);
}

void GuiLayerTest::browsePicture_rendered_is40By20WithGlobeAndWord() {
    QFETCH(QColor, background);

    const QImage picture = lorvane::browse_picture(background).toImage();
    // 40 by 20: the globe takes the left half, and the word takes columns 20 to 39.
    QCOMPARE(picture.size(), QSize(40, 20));
    QVERIFY(qAlpha(picture.pixel(10, 10)) > 0); // the globe
    // The word beside it; its solid strokes stand as far from the background in lightness as dark
    // blue from light grey.
    int word_pixels = 0;
    int solid_pixels = 0;
    int readable_pixels = 0;
    // Solid means alpha of at least 192 out of 255. On the light toolbar, lightness 232, a solid
    // pixel must have lightness 132 or less. On the dark one, lightness (56 + 50) / 2 = 53, it
    // needs 153 or more.
    constexpr int solid_alpha = 192;
    constexpr int least_contrast = 100;
    for (int x = 20; x < 40; ++x) {
        for (int y = 0; y < 20; ++y) {
            const QColor pixel = picture.pixelColor(x, y);
            word_pixels += pixel.alpha() > 0 ? 1 : 0;
            if (pixel.alpha() >= solid_alpha) {
                ++solid_pixels;
                readable_pixels += std::abs(pixel.lightness() - background.lightness()) >= least_contrast ? 1 : 0;
            }
        }
    }
    QVERIFY(word_pixels > 20);
    QVERIFY2(solid_pixels > 10, qPrintable(QString::number(solid_pixels)));
    // Every solid pixel of the word must be readable, not just most of them.
    QCOMPARE(readable_pixels, solid_pixels);
}

// A face laid out wider than its box (Windows lays the bold of this one out a few pixels wider than
// Linux) still shows the whole word: it is squeezed into the box, not cut at the box's edges, where
// a cut stroke would stand solid.
void GuiLayerTest::browsePicture_wideFont_wordIsNotCut() {
    const QColor background(232, 232, 232);
    const QFont before = QGuiApplication::font();
    // Renders at normal width and at two wider stretches of the application font.
    for (const int stretch : {int(QFont::Unstretched), int(QFont::Expanded), int(QFont::UltraExpanded)}) {
        QFont font = before;
        font.setStretch(stretch);
        QGuiApplication::setFont(font);
        const QImage picture = lorvane::browse_picture(background).toImage();
        // The font is restored right after the picture is drawn, so a failed check below cannot
        // leave a stretched font for later tests.
        QGuiApplication::setFont(before);
        // Column 19 lies just before the word's box and column 39 is its right edge. More than one
        // solid pixel in either means a stroke runs into an edge.
        for (const int x : {19, 39}) {
            int solid = 0;
            for (int y = 0; y < 20; ++y) {
                solid += qAlpha(picture.pixel(x, y)) >= 192 ? 1 : 0;
            }
            QVERIFY2(solid <= 1, qPrintable(u"stretch %1: %2 solid pixels in column %3"_s.arg(stretch).arg(solid).arg(x)));
        }
    }
}

// QTEST_MAIN creates the QApplication that the views, boxes and fonts need, then runs every
// private slot in order.
QTEST_MAIN(GuiLayerTest)
#include "gui_layer_test.moc"
