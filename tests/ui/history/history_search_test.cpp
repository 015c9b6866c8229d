// The history window over many records: the search field, newest first, sorting by a header, a
// double-click, ticking many rows, removing the records before one, and the CSV export.

#include "history_support.h"

#include "ui/kit/look.h"
#include "ui/kit/message_box.h"

#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace lorvane::test;
using lorvane::HistoryWindow;
using lorvane::MessageBox;
using lorvane::Text;

namespace {

// Four records in the file's order, running numbers 1 to 4. October's dates sort after September's
// only as dates: as text "10月" comes first.
const QStringList records{
    u"2020年9月1日8时=庆余年 第1集 | 腾讯视频|https://v.qq.com/x/a.html"_s,
    u"2020年10月2日9时=繁花 第2集 | 爱奇艺|https://www.iqiyi.com/v_b.html"_s,
    u"2020年10月3日21时=[HD] 狂飙 | 芒果TV|https://www.mgtv.com/c.html"_s,
    u"2021年1月4日7时=庆余年 第2集 | 腾讯视频|https://v.qq.com/x/d.html"_s,
};

QLineEdit& search_field(const HistoryWindow& window) {
    return *control<QLineEdit>(window, u"历史记录搜索框"_s);
}

// Types `text` into the field as a user does: ASCII on keys, Chinese as an input method commits it.
void type_into(QLineEdit& field, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(&field, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(&field, &commit);
        }
    }
}

QTableView& record_list(const HistoryWindow& window) {
    return *control<QTableView>(window, u"历史记录超级列表框"_s);
}

QString count_text(const HistoryWindow& window) {
    return control<QLabel>(window, u"历史记录条数标签"_s)->text();
}

QAction* menu_action(const HistoryWindow& window, const QString& text) {
    for (QAction* action : record_list(window).actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

void click_header(const HistoryWindow& window, int column) {
    QHeaderView& header = *record_list(window).horizontalHeader();
    const QPoint centre(header.sectionViewportPosition(column) + header.sectionSize(column) / 2, header.height() / 2);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, centre);
}

// The cells each record shows, by its running number.
QStringList cells_of(const QString& line, int number) {
    const QString key = line.section(u'=', 0, 0);
    const QString value = line.section(u'=', 1);
    const qsizetype bar = value.lastIndexOf(u"|http"_s);
    return {QString::number(number), key, value.left(bar), value.mid(bar + 1)};
}

// The whole rows on show must be the records of `numbers`, in that order: sorting moves rows, never
// their texts or numbers.
bool shows(const HistoryWindow& window, const QList<int>& numbers) {
    QList<QStringList> expected;
    for (const int number : numbers) {
        expected << cells_of(records[number - 1], number);
    }
    QList<QStringList> shown;
    for (int row = 0; row < window.records().row_count(); ++row) {
        shown << row_cells(window, row);
    }
    if (shown != expected) {
        qWarning() << "shown:" << shown << "expected:" << expected;
        return false;
    }
    return true;
}

// The four records in a data file, and the history window over them shown.
struct ShownHistory {
    ShownHistory() {
        ok = dir.write_data_file(data_file(records));
        window = std::make_unique<HistoryWindow>(dir.services(), owner);
        ok = ok && show_and_activate(*window);
    }
    DataDir dir;
    QWidget owner;
    std::unique_ptr<HistoryWindow> window;
    bool ok = false;
};

} // namespace

class HistorySearchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { lorvane::apply_program_look(); }

    void open_listsNewestFirstScrolledToTheTop();
    void searchField_standsAboveTheListAndItsCountFits();
    void filter_typedWords_showOnlyMatchingRowsWithoutReadingTheFile_data();
    void filter_typedWords_showOnlyMatchingRowsWithoutReadingTheFile();
    void filter_textOverTheRecordsSeparators_isNoMatch_data();
    void filter_textOverTheRecordsSeparators_isNoMatch();
    void filter_manyRecords_findsEveryMatchOnBothSidesOfTheMiddle();
    void sort_headerClicks_orderRowsKeepingTheirNumbers_data();
    void sort_headerClicks_orderRowsKeepingTheirNumbers();
    void sort_titlesAlikeForLong_orderByTheirWholeText();
    void sort_manyRecords_orderAsOneStableSortOfTheirBytes();
    void keys_escapeClearsThenCloses_ctrlFFindsTheField();
    void doubleClick_onARow_usesItsAddress();
    void space_ticksSelectedRowsThenUnticksThem();
    void menu_ticksShownRowsAndUnticksAll();
    void removeTicked_underAFilter_removesEveryTickedRecordInOneWrite();
    void removeTicked_newestFirst_keepsTheSelectedRecordSelected();
    void removeBefore_highlightedRecord_removesOlderRecordsFromTheFileAsItIsNow();
    void removeBefore_theOldestRecord_asksNothing();
    void export_shownRows_readBackAsUtf8Csv();
};

void HistorySearchTest::open_listsNewestFirstScrolledToTheTop() {
    QStringList many;
    for (int i = 1; i <= 500; ++i) {
        many << u"2020年6月17日9时%1分=标题%1|http://v.example/%1"_s.arg(i);
    }
    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file(many)));
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    QVERIFY(show_and_activate(window));
    QCOMPARE(window.records().row_count(), 500);
    QCOMPARE(row_cells(window, 0).value(0), u"500"_s);
    QCOMPARE(row_cells(window, 499).value(0), u"1"_s);
    QCOMPARE(record_list(window).verticalScrollBar()->value(), 0);
    QCOMPARE(record_list(window).horizontalHeader()->sortIndicatorSection(), 0);
    QCOMPARE(record_list(window).horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(count_text(window), u"共 500 条"_s);
    // The listing is the rows as shown.
    QCOMPARE(keys_of(window.listed_keys()), row_keys(window));
}

void HistorySearchTest::searchField_standsAboveTheListAndItsCountFits() {
    const DataDir dir;
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    QVERIFY(show_and_activate(window));
    const QLineEdit& field = search_field(window);
    const auto& label = *control<QLabel>(window, u"历史记录条数标签"_s);
    const QTableView& list = record_list(window);
    QCOMPARE(field.placeholderText(), u"搜索标题、地址或日期"_s);
    // Above the list, which starts where they end, beside each other, all inside the window.
    QVERIFY(field.geometry().bottom() < list.geometry().top());
    QVERIFY(label.geometry().bottom() < list.geometry().top());
    QVERIFY(!field.geometry().intersects(label.geometry()));
    QVERIFY(window.rect().contains(field.geometry()));
    QVERIFY(window.rect().contains(label.geometry()));
    QVERIFY(field.sizeHint().height() <= field.height());
    // The longest count there can be fits, as does the placeholder.
    const QFontMetrics metrics(label.font());
    QVERIFY(metrics.horizontalAdvance(u"找到 100000 条"_s) <= label.width());
    QVERIFY(field.fontMetrics().horizontalAdvance(field.placeholderText()) < field.width() / 2);
}

void HistorySearchTest::filter_typedWords_showOnlyMatchingRowsWithoutReadingTheFile_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("expected"); // running numbers, newest first
    QTest::addColumn<QString>("count");

    QTest::newRow("Chinese in titles") << u"庆余年"_s << QList<int>{4, 1} << u"找到 2 条"_s;
    QTest::newRow("ASCII in another case") << u"V.QQ.COM"_s << QList<int>{4, 1} << u"找到 2 条"_s;
    QTest::newRow("letters in a title and an address") << u"Tv"_s << QList<int>{3} << u"找到 1 条"_s;
    QTest::newRow("a date") << u"10月"_s << QList<int>{3, 2} << u"找到 2 条"_s;
    QTest::newRow("several words, each somewhere") << u"庆余年 第2集 qq"_s << QList<int>{4} << u"找到 1 条"_s;
    QTest::newRow("words that no row holds together") << u"庆余年 爱奇艺"_s << QList<int>{} << u"找到 0 条"_s;
    QTest::newRow("no match") << u"三体"_s << QList<int>{} << u"找到 0 条"_s;
    QTest::newRow("blanks only") << u"  "_s << QList<int>{4, 3, 2, 1} << u"共 4 条"_s;
}

void HistorySearchTest::filter_typedWords_showOnlyMatchingRowsWithoutReadingTheFile() {
    QFETCH(QString, typed);
    QFETCH(QList<int>, expected);
    QFETCH(QString, count);

    const ShownHistory shown;
    QVERIFY(shown.ok);
    HistoryWindow& window = *shown.window;
    // The search runs over the rows in memory: the file is not needed any more.
    QVERIFY(QFile::remove(shown.dir.data_file()));

    search_field(window).setFocus();
    type_into(search_field(window), typed);
    QVERIFY(shows(window, expected));
    QCOMPARE(count_text(window), count);

    // Emptied, the field shows every row again.
    search_field(window).clear();
    QVERIFY(shows(window, {4, 3, 2, 1}));
    QCOMPARE(count_text(window), u"共 4 条"_s);
}

void HistorySearchTest::filter_textOverTheRecordsSeparators_isNoMatch_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("keys"); // newest first

    // The record's line is date "=" title "|" address: a text that reaches over the "=" or the "|" is in
    // none of the three, while the same character inside one of them matches.
    QTest::newRow("the = after the date") << u"8时="_s << QStringList{};
    QTest::newRow("= inside an address") << u"="_s << QStringList{u"2020年1月1日8时"_s};
    QTest::newRow("the bar before the address") << u"乙|h"_s << QStringList{};
    QTest::newRow("a bar inside a title") << u"|"_s << QStringList{u"2020年1月2日9时"_s};
}

void HistorySearchTest::filter_textOverTheRecordsSeparators_isNoMatch() {
    QFETCH(QString, typed);
    QFETCH(QStringList, keys);
    const DataDir dir;
    QVERIFY(dir.write_data_file(
        data_file({u"2020年1月1日8时=甲|http://a.example/?x=1"_s, u"2020年1月2日9时=乙 | 站|http://b.example/"_s})));
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    search_field(window).setText(typed);
    QCOMPARE(row_keys(window), keys);
}

// A long list is searched in two halves at once: the matches of both, and those right at the middle,
// are all found, and only they.
void HistorySearchTest::filter_manyRecords_findsEveryMatchOnBothSidesOfTheMiddle() {
    constexpr int count = 20001;
    constexpr int middle = count / 2;
    QStringList lines;
    QStringList expected; // running numbers, newest first
    for (int i = count - 1; i >= 0; --i) {
        const bool match = i % 97 == 3 || std::abs(i - middle) <= 2 || i == 0 || i == count - 1;
        if (match) {
            expected << QString::number(i + 1);
        }
    }
    for (int i = 0; i < count; ++i) {
        const bool match = i % 97 == 3 || std::abs(i - middle) <= 2 || i == 0 || i == count - 1;
        const QString date = u"2020年%1月%2日%3时%4分"_s.arg(1 + i / 2000).arg(1 + i / 80 % 25).arg(i / 20 % 4).arg(i % 20);
        lines << date + u'=' + (match ? u"庆余年 第%1集"_s.arg(i) : u"繁花 第%1集"_s.arg(i)) +
                     u"|http://v.example/"_s + QString::number(i);
    }
    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file(lines)));
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    QCOMPARE(window.records().row_count(), count);

    search_field(window).setText(u"庆余年"_s);
    QCOMPARE(first_column(window), expected);
    QCOMPARE(count_text(window), u"找到 %1 条"_s.arg(expected.size()));

    search_field(window).setText(u"v.example"_s);
    QCOMPARE(window.records().row_count(), count);
    search_field(window).setText(u"三体"_s);
    QCOMPARE(window.records().row_count(), 0);
}

void HistorySearchTest::sort_headerClicks_orderRowsKeepingTheirNumbers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<int>>("once");  // running numbers after one click
    QTest::addColumn<QList<int>>("twice"); // after a second click on the same header

    // The running number's column is the one sorted already (newest first): a click turns it round.
    QTest::newRow("number") << QString() << 0 << QList<int>{1, 2, 3, 4} << QList<int>{4, 3, 2, 1};
    QTest::newRow("date, as a date") << QString() << 1 << QList<int>{1, 2, 3, 4} << QList<int>{4, 3, 2, 1};
    // GBK bytes: "[" before 繁 (B7 B1) before 庆 (C7 EC); equal starts go on to the next byte.
    QTest::newRow("title") << QString() << 2 << QList<int>{3, 2, 1, 4} << QList<int>{4, 1, 2, 3};
    QTest::newRow("address") << QString() << 3 << QList<int>{1, 4, 2, 3} << QList<int>{3, 2, 4, 1};
    QTest::newRow("title, under a filter") << u"庆余年"_s << 2 << QList<int>{1, 4} << QList<int>{4, 1};
}

void HistorySearchTest::sort_headerClicks_orderRowsKeepingTheirNumbers() {
    QFETCH(QString, typed);
    QFETCH(int, column);
    QFETCH(QList<int>, once);
    QFETCH(QList<int>, twice);

    const ShownHistory shown;
    QVERIFY(shown.ok);
    HistoryWindow& window = *shown.window;
    search_field(window).setText(typed);

    click_header(window, column);
    QVERIFY(shows(window, once));
    QCOMPARE(record_list(window).horizontalHeader()->sortIndicatorSection(), column);
    click_header(window, column);
    QVERIFY(shows(window, twice));
    // A search typed afterwards keeps the order.
    search_field(window).setText(typed + u" 庆余年"_s);
    QList<int> both;
    for (const int number : twice) {
        if (number == 1 || number == 4) {
            both << number;
        }
    }
    QVERIFY(shows(window, both));
}

// Titles that begin with the same 40 bytes, and two the same throughout: the bytes after the common
// start decide, a shorter title comes first, and equal titles keep the file's order.
void HistorySearchTest::sort_titlesAlikeForLong_orderByTheirWholeText() {
    const QString start = QString(20, u'长');
    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file({u"K1="_s + start + u"B|http://1/"_s, u"K2="_s + start + u"A|http://2/"_s,
                                           u"K3="_s + start + u"|http://3/"_s, u"K4="_s + start + u"A|http://4/"_s})));
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    window.sort_records(2, false);
    QCOMPARE(first_column(window), (QStringList{u"3"_s, u"2"_s, u"4"_s, u"1"_s}));
    window.sort_records(2, true);
    QCOMPARE(first_column(window), (QStringList{u"1"_s, u"4"_s, u"2"_s, u"3"_s}));
}

// A history long enough to be listed and sorted in two halves at once: titles of every kind (equal
// ones, ones alike for their first 40 bytes, Chinese and ASCII, empty) spread over both halves. The
// order is that of one stable sort of the titles' GBK bytes, numbers and all.
void HistorySearchTest::sort_manyRecords_orderAsOneStableSortOfTheirBytes() {
    const QString alike = QString(20, u'长');
    const QStringList pool{u"庆余年 第1集"_s, u"庆余年 第10集"_s, u"庆余年 第2集"_s, alike + u"B"_s, alike + u"A"_s,
                           alike, u"Zebra"_s, u"zebra"_s, u"繁花"_s, QString(), u"繁花 第3集 | 腾讯视频"_s};
    constexpr int count = 9001;
    QStringList lines;
    std::vector<std::pair<Text, int>> titles;
    for (int i = 0; i < count; ++i) {
        // Unique dates, a title from the pool in an order of no pattern.
        const QString date = u"2020年%1月%2日%3时%4分"_s.arg(1 + i / 1000).arg(1 + i / 40 % 25).arg(i / 20 % 2).arg(i % 20);
        const QString title = pool[(i * 7919) % pool.size()];
        lines << date + u'=' + title + u"|http://v.example/"_s + QString::number(i);
        titles.emplace_back(lorvane::from_qstring(title), i + 1);
    }
    std::stable_sort(titles.begin(), titles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList ascending;
    for (const auto& [title, number] : titles) {
        ascending << QString::number(number);
    }
    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file(lines)));
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    QCOMPARE(window.records().row_count(), count);
    window.sort_records(2, false);
    QCOMPARE(first_column(window), ascending);
    window.sort_records(0, false);
    window.sort_records(2, true);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(first_column(window), descending);
}

void HistorySearchTest::keys_escapeClearsThenCloses_ctrlFFindsTheField() {
    const ShownHistory shown;
    QVERIFY(shown.ok);
    HistoryWindow& window = *shown.window;
    record_list(window).setFocus();

    QTest::keyClick(&record_list(window), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), &search_field(window));
    type_into(search_field(window), u"繁花"_s);
    QCOMPARE(window.records().row_count(), 1);

    QTest::keyClick(&search_field(window), Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QVERIFY(search_field(window).text().isEmpty());
    QCOMPARE(window.records().row_count(), 4);
    QTest::keyClick(&search_field(window), Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void HistorySearchTest::doubleClick_onARow_usesItsAddress() {
    const MessageBox::Recorder boxes;
    const ShownHistory shown;
    QVERIFY(shown.ok);
    HistoryWindow& window = *shown.window;
    const QSignalSpy chosen(&window, &HistoryWindow::addressChosen);
    search_field(window).setText(u"庆余年"_s);

    QTableView& list = record_list(window);
    const QPoint cell = list.visualRect(window.records().index(1, 2)).center();
    // The first click of the two selects the row, the second makes it a double-click.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell);

    QVERIFY(boxes.boxes().empty());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen[0][0].toString(), u"https://v.qq.com/x/a.html"_s);
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

void HistorySearchTest::space_ticksSelectedRowsThenUnticksThem() {
    const ShownHistory shown;
    QVERIFY(shown.ok);
    HistoryWindow& window = *shown.window;
    QTableView& list = record_list(window);
    click_row(list, 0);
    click_row(list, 2, Qt::ShiftModifier);
    list.setFocus();

    QTest::keyClick(&list, Qt::Key_Space);
    QCOMPARE(window.records().ticked_rows(), (std::vector<int>{0, 1, 2}));
    QTest::keyClick(&list, Qt::Key_Space);
    QVERIFY(window.records().ticked_rows().empty());

    // A selection with a ticked row among unticked ones ticks them all.
    window.records().set_ticked(3, true);
    click_row(list, 1);
    click_row(list, 3, Qt::ControlModifier);
    QTest::keyClick(&list, Qt::Key_Space);
    QCOMPARE(window.records().ticked_rows(), (std::vector<int>{1, 3}));
}

void HistorySearchTest::menu_ticksShownRowsAndUnticksAll() {
    const ShownHistory shown;
    QVERIFY(shown.ok);
    HistoryWindow& window = *shown.window;
    QCOMPARE(record_list(window).contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction* tick_shown = menu_action(window, u"勾选全部显示项"_s);
    QAction* untick_all = menu_action(window, u"取消全部勾选"_s);
    QVERIFY(tick_shown != nullptr && untick_all != nullptr);

    search_field(window).setText(u"庆余年"_s);
    tick_shown->trigger();
    QCOMPARE(window.records().ticked_rows(), (std::vector<int>{0, 1}));
    // Only the rows shown were ticked.
    search_field(window).clear();
    QCOMPARE(window.records().ticked_rows(), (std::vector<int>{0, 3}));
    QCOMPARE(keys_of(window.records().ticked_keys()), (QStringList{u"2020年9月1日8时"_s, u"2021年1月4日7时"_s}));

    untick_all->trigger();
    QVERIFY(window.records().ticked_rows().empty());
    QCOMPARE(window.records().ticked_count(), std::size_t{0});
}

// A tick stays with its record while a search hides it; removal takes every ticked record, and the
// question says how many.
void HistorySearchTest::removeTicked_underAFilter_removesEveryTickedRecordInOneWrite() {
    const MessageBox::Recorder boxes;
    const ShownHistory shown;
    QVERIFY(shown.ok);
    HistoryWindow& window = *shown.window;
    window.records().set_ticked(2, true); // record 2, 繁花
    search_field(window).setText(u"庆余年"_s);
    menu_action(window, u"勾选全部显示项"_s)->trigger();

    MessageBox::setNextAnswer(MessageBox::Ok);
    control<QPushButton>(window, u"删除勾选项按钮"_s)->click();

    QCOMPARE(boxes.boxes().size(), std::size_t{1});
    QCOMPARE(lorvane::to_qstring(boxes.boxes()[0].text), u"该操作将删除所有勾选项(共 3 条记录),你确定这么做吗?"_s);
    QCOMPARE(bytes(shown.dir.read_data_file()), bytes(data_file({records[2]})));
    QCOMPARE(window.records().row_count(), 0);
    QCOMPARE(count_text(window), u"找到 0 条"_s);
    search_field(window).clear();
    QVERIFY(shows(window, {3}));
    QCOMPARE(count_text(window), u"共 1 条"_s);
}

// Newest first, the rows removed are taken out where they show: the selection stays on its record.
void HistorySearchTest::removeTicked_newestFirst_keepsTheSelectedRecordSelected() {
    const ShownHistory shown;
    QVERIFY(shown.ok);
    HistoryWindow& window = *shown.window;
    window.records().set_ticked(0, true); // record 4
    window.records().set_ticked(2, true); // record 2
    click_row(record_list(window), 1);    // record 3

    MessageBox::setNextAnswer(MessageBox::Ok);
    window.remove_ticked_records();

    QCOMPARE(bytes(shown.dir.read_data_file()), bytes(data_file({records[0], records[2]})));
    QVERIFY(shows(window, {3, 1}));
    QCOMPARE(lorvane::current_row(record_list(window)), 0);
    QCOMPARE(row_cells(window, lorvane::current_row(record_list(window))).value(0), u"3"_s);
    QCOMPARE(count_text(window), u"共 2 条"_s);
}

void HistorySearchTest::removeBefore_highlightedRecord_removesOlderRecordsFromTheFileAsItIsNow() {
    const MessageBox::Recorder boxes;
    const ShownHistory shown;
    QVERIFY(shown.ok);
    HistoryWindow& window = *shown.window;
    // Sorted by title, under a search that shows record 3 alone: the records before it in the file go
    // all the same.
    click_header(window, 2);
    search_field(window).setText(u"hd"_s);
    QVERIFY(shows(window, {3}));
    click_row(record_list(window), 0);

    // Another copy of the program removed record 1 and recorded a fifth after the window read the file.
    const QString fifth = u"2021年2月1日1时=三体|https://v.qq.com/x/e.html"_s;
    QVERIFY(shown.dir.write_data_file(data_file({records[1], records[2], records[3], fifth})));
    MessageBox::setNextAnswer(MessageBox::Ok);
    menu_action(window, u"删除此条之前的全部记录"_s)->trigger();

    QCOMPARE(boxes.boxes().size(), std::size_t{1});
    QCOMPARE(boxes.boxes()[0].kind, MessageBox::Kind::warning);
    QCOMPARE(lorvane::to_qstring(boxes.boxes()[0].text),
             u"该操作将删除此条之前的全部记录(共 2 条记录),你确定这么做吗?"_s);
    // Record 2 left the file; the fifth stays. Record 1, gone already, keeps its row.
    QCOMPARE(bytes(shown.dir.read_data_file()), bytes(data_file({records[2], records[3], fifth})));
    search_field(window).clear();
    window.sort_records(0, false);
    QCOMPARE(first_column(window), (QStringList{u"1"_s, u"3"_s, u"4"_s}));
}

void HistorySearchTest::removeBefore_theOldestRecord_asksNothing() {
    const MessageBox::Recorder boxes;
    const ShownHistory shown;
    QVERIFY(shown.ok);
    HistoryWindow& window = *shown.window;
    click_row(record_list(window), 3); // record 1, the oldest
    MessageBox::setNextAnswer(MessageBox::Ok);
    menu_action(window, u"删除此条之前的全部记录"_s)->trigger();
    QCOMPARE(boxes.boxes().size(), std::size_t{1});
    QCOMPARE(boxes.boxes()[0].kind, MessageBox::Kind::information);
    QCOMPARE(lorvane::to_qstring(boxes.boxes()[0].text), u"此条之前没有记录。"_s);
    QCOMPARE(bytes(shown.dir.read_data_file()), bytes(data_file(records)));
    QCOMPARE(window.records().row_count(), 4);
}

void HistorySearchTest::export_shownRows_readBackAsUtf8Csv() {
    const QString quoted = u"2021年3月1日1时=\"引号\",逗号 第3集|https://v.qq.com/x/f.html?a=1,2"_s;
    const QString formula = u"2021年3月2日1时==HYPERLINK(\"x\")|https://v.qq.com/x/g.html"_s;
    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file(records + QStringList{quoted, formula})));
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    search_field(window).setText(u"qq"_s);
    const QTemporaryDir out;
    const QString path = out.filePath(u"历史.csv"_s);
    QVERIFY(window.export_shown_records(path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(csv.mid(3));
    QCOMPARE(text.split(u"\r\n"_s),
             (QStringList{u"序号,浏览日期,网页标题,页面地址"_s,
                          u"6,2021年3月2日1时,\"'=HYPERLINK(\"\"x\"\")\",https://v.qq.com/x/g.html"_s,
                          u"5,2021年3月1日1时,\"\"\"引号\"\",逗号 第3集\",\"https://v.qq.com/x/f.html?a=1,2\""_s,
                          u"4,2021年1月4日7时,庆余年 第2集 | 腾讯视频,https://v.qq.com/x/d.html"_s,
                          u"1,2020年9月1日8时,庆余年 第1集 | 腾讯视频,https://v.qq.com/x/a.html"_s, QString()}));
}

QTEST_MAIN(HistorySearchTest)
#include "history_search_test.moc"
