// The history window as a window: its frame and controls, its keys, handing a record's address to the
// main window, and the modal run that blocks the main window.

#include "history_support.h"

#include "app/wiring.h"
#include "ui/kit/look.h"
#include "ui/kit/message_box.h"
#include "ui/main/main_window.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;
using namespace lorvane::test;
using lorvane::HistoryWindow;
using lorvane::MainWindow;
using lorvane::MessageBox;
using lorvane::Text;

namespace {

// The main window's address edit, which the tests fill with text beforehand and read back
// afterwards to tell whether a chosen address arrived.
QPlainTextEdit& pasted_address(const MainWindow& main) {
    return *control<QPlainTextEdit>(main, u"编辑框1"_s);
}

} // namespace

// QtTest runs each private slot in the order declared, with initTestCase first; the test with a
// _data slot runs once per row that slot adds.
class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any test, so the geometry, font and size-hint checks below measure the
    // program's look rather than the platform default.
    void initTestCase() { lorvane::apply_program_look(); }

    void useSelected_selectedOrNot_handsAddressOnOrShowsHint_data();
    void useSelected_selectedOrNot_handsAddressOnOrShowsHint();
    void open_whileShown_blocksMainWindowUntilClosed();
    void open_recordUsed_addressGoesIntoMainWindow();

    void create_framesAndControls_lookAsDrawn();
    void keys_enterOnListAndEscape_pressNothingAndClose();
    void columns_holdSixDigitNumbersAndFullDates();
    void removeAll_ofAnEmptyHistory_asksNothing();
};

// After the sort in the test, rows follow the file: 0 is 甲 at a, 1 is 乙 at b, 2 is 丙 at c, and 3
// is 丁, whose text after the bar is empty.
void HistoryWindowTest::useSelected_selectedOrNot_handsAddressOnOrShowsHint_data() {
    QTest::addColumn<QList<int>>("clicked"); // rows clicked in this order, the later ones with Ctrl
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("address"); // null: the hint appears instead

    // The encoded bar %7C in the address is handed on as written; it does not end the address.
    QTest::newRow("one row") << QList<int>{1} << QList<int>{} << u"http://b.example/?q=x%7Cy"_s;
    // Row 2 is clicked first and row 0 is added with Ctrl, yet row 0's address a is used: the row
    // highest in the list wins, not the one clicked first.
    QTest::newRow("several rows: the first is used") << QList<int>{2, 0} << QList<int>{} << u"http://a.example/"_s;
    QTest::newRow("a selected row beside a ticked one") << QList<int>{2} << QList<int>{0} << u"http://c.example/"_s;
    // A ticked row does not count as selected, so with nothing clicked the hint appears.
    QTest::newRow("a ticked row only") << QList<int>{} << QList<int>{1} << QString();
    QTest::newRow("no row") << QList<int>{} << QList<int>{} << QString();
    // Row 3 is selected but its address is empty, which leads to the same hint as having no
    // selection at all.
    QTest::newRow("a row without address") << QList<int>{3} << QList<int>{} << QString();
}

void HistoryWindowTest::useSelected_selectedOrNot_handsAddressOnOrShowsHint() {
    QFETCH(QList<int>, clicked);
    QFETCH(QList<int>, ticked);
    QFETCH(QString, address);

    const DataDir dir;
    const Text file =
        data_file({u"2020年6月17日9时=甲|http://a.example/"_s, u"2020年6月17日10时=乙|http://b.example/?q=x%7Cy"_s,
                   u"2020年6月17日11时=丙|http://c.example/"_s, u"2020年6月17日12时=丁|"_s});
    QVERIFY(dir.write_data_file(file));
    // Boxes shown while this lives are read back through boxes(), with their kind, text and title.
    const MessageBox::Recorder boxes;
    MainWindow main(dir.services());
    // Preset text lets the hint cases prove that nothing was written over it.
    pasted_address(main).setPlainText(u"typed before"_s);
    // Kept so the test can show that handing an address on leaves the main window's selector where
    // it was.
    const int selector_index = control<QComboBox>(main, u"组合框1"_s)->currentIndex();
    HistoryWindow window(dir.services(), main);
    window.sort_records(0, false); // the file's order, oldest first
    // As the program ties them together (open_history).
    QObject::connect(&window, &HistoryWindow::addressChosen, &main, &MainWindow::set_pasted_address);
    // Counts every emit of addressChosen, including any that happen inside the button's handler.
    const QSignalSpy chosen(&window, &HistoryWindow::addressChosen);
    QVERIFY(show_and_activate(window));
    // The first click carries no modifier, so it replaces any earlier selection; each later one
    // adds its row.
    for (qsizetype i = 0; i < clicked.size(); ++i) {
        click_row(*control<QTableView>(window, u"历史记录超级列表框"_s), clicked[i],
                  i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    }
    // Ticks are set through the model rather than by clicking the check box, so the selection
    // stays exactly as the clicks left it.
    for (const int row : ticked) {
        window.records().set_ticked(row, true);
    }

    // Only the hint cases queue an answer, so the box returns at once and click() does not block
    // in a modal run.
    if (address.isNull()) {
        MessageBox::setNextAnswer(MessageBox::Ok);
    }
    control<QPushButton>(window, u"使用选中项按钮"_s)->click();

    if (address.isNull()) {
        QCOMPARE(boxes.boxes().size(), std::size_t{1});
        QCOMPARE(boxes.boxes()[0].kind, MessageBox::Kind::information);
        QCOMPARE(lorvane::to_qstring(boxes.boxes()[0].text), nothing_selected_hint);
        QCOMPARE(lorvane::to_qstring(boxes.boxes()[0].title), nothing_selected_title);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(pasted_address(main).toPlainText(), u"typed before"_s);
        // Lets any posted close run first, so the window being visible really means the hint left
        // it open.
        QTest::qWait(0);
        QVERIFY(window.isVisible());
    } else {
        QVERIFY(boxes.boxes().empty());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen[0][0].toString(), address);
        QCOMPARE(pasted_address(main).toPlainText(), address);
        QCOMPARE(control<QComboBox>(main, u"组合框1"_s)->currentIndex(), selector_index);
        // The window may hide through the event loop, so this retries; the Accepted result then
        // tells an accept from a close by Escape.
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }
    // The file's bytes are unchanged in every row: using a record writes nothing to the data file.
    QCOMPARE(bytes(dir.read_data_file()), bytes(file));
}

// open_history runs the window modally, so all driving happens in a zero timer that fires inside
// that nested event loop.
void HistoryWindowTest::open_whileShown_blocksMainWindowUntilClosed() {
    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file({u"2020年6月17日9时=甲|http://a.example/"_s})));
    MainWindow main(dir.services());
    int manager_asked = 0;
    QObject::connect(&main, &MainWindow::linkManagerRequested, [&manager_asked] { ++manager_asked; });
    QPushButton& link_manager_button = *control<QPushButton>(main, u"组合打开按钮1"_s);
    QVERIFY(show_and_activate(main));

    // If a check inside the timer fails, it returns only from the lambda and leaves the window
    // open; the watchdog closes it so open_history can return.
    const auto watchdog = modal_watchdog();
    HistoryWindow* seen = nullptr;
    int rows_seen = -1;
    // The window is looked up and its rows counted from inside the modal run, because after
    // open_history returns the window no longer exists.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<HistoryWindow*>(QApplication::activeModalWidget()) != nullptr);
        seen = qobject_cast<HistoryWindow*>(QApplication::activeModalWidget());
        rows_seen = seen->records().row_count();
        QVERIFY(QTest::qWaitForWindowExposed(seen));
        // Clicks on the main window do not reach it while the history window is open.
        click_through_window(link_manager_button);
        QTest::keyClick(seen, Qt::Key_Escape);
    });
    // Returns only after the history window has closed, here through the Escape sent in the timer.
    lorvane::open_history(main, dir.services());

    QVERIFY(seen != nullptr);
    QCOMPARE(rows_seen, 1);
    // Zero means the click sent to the main window during the modal run never reached its button.
    QCOMPARE(manager_asked, 0);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // Closed, the window is gone, and the main window takes clicks again.
    QVERIFY(main.findChild<HistoryWindow*>() == nullptr);
    click_through_window(link_manager_button);
    QCOMPARE(manager_asked, 1);
}

// 乙's title itself holds " | "; the expected address b shows that a bar inside the title does not
// cut the address short.
void HistoryWindowTest::open_recordUsed_addressGoesIntoMainWindow() {
    const DataDir dir;
    QVERIFY(dir.write_data_file(
        data_file({u"2020年6月17日9时=甲|http://a.example/"_s, u"2020年6月17日10时=乙 | 站|http://b.example/"_s})));
    const MessageBox::Recorder boxes;
    MainWindow main(dir.services());
    QVERIFY(show_and_activate(main));

    const auto watchdog = modal_watchdog();
    bool clicked = false;
    // A real mouse click on the button, made inside the modal run, as the user would make it.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<HistoryWindow*>(QApplication::activeModalWidget());
        QVERIFY(window != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        click_row(*control<QTableView>(*window, u"历史记录超级列表框"_s), 0); // the newest record
        QTest::mouseClick(control<QPushButton>(*window, u"使用选中项按钮"_s), Qt::LeftButton);
        clicked = true;
    });
    lorvane::open_history(main, dir.services());

    // Shows the timer ran to its end rather than stopping at a failed check.
    QVERIFY(clicked);
    QVERIFY(boxes.boxes().empty());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(pasted_address(main).toPlainText(), u"http://b.example/"_s);
}

void HistoryWindowTest::create_framesAndControls_lookAsDrawn() {
    const DataDir dir;
    QWidget owner;
    HistoryWindow window(dir.services(), owner);

    QCOMPARE(window.windowTitle(), u"浏览历史记录"_s);
    QCOMPARE(window.parentWidget(), &owner);
    QCOMPARE(window.windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window is centred on the primary screen before it is ever shown.
    QCOMPARE(window.geometry().center(), screen.center());

    // Expected name, geometry in window coordinates and caption of each control.
    const struct {
        QString name;
        QRect place;
        QString caption; // null: the list
    } controls[] = {
        {u"历史记录超级列表框"_s, QRect(0, 32, 660, 328), QString()},
        {u"使用选中项按钮"_s, QRect(96, 368, 80, 32), u"使用选中项"_s},
        {u"删除勾选项按钮"_s, QRect(288, 368, 80, 32), u"删除勾选项"_s},
        {u"全部删除按钮"_s, QRect(472, 368, 80, 32), u"全部删除"_s},
    };
    for (const auto& expected : controls) {
        // One control of each name, of the kind the design gives it.
        QCOMPARE(window.findChildren<QWidget*>(expected.name).size(), 1);
        // The cast gives the two branches of the conditional one pointer type.
        QWidget* found = expected.caption.isNull() ? static_cast<QWidget*>(control<QTableView>(window, expected.name))
                                                   : control<QPushButton>(window, expected.name);
        QCOMPARE(found->geometry(), expected.place);
        QVERIFY2(window.rect().contains(expected.place), qPrintable(expected.name));
        if (auto* button = qobject_cast<QPushButton*>(found)) {
            QCOMPARE(button->text(), expected.caption);
            // Neither auto-default nor default, so Enter pressed elsewhere in the dialog presses
            // none of the buttons.
            QVERIFY(!button->autoDefault());
            QVERIFY(!button->isDefault());
        }
    }

    const QTableView& list = *control<QTableView>(window, u"历史记录超级列表框"_s);
    // The list shows the window's own records model, the same one the other tests read through
    // records().
    QCOMPARE(list.model(), static_cast<QAbstractItemModel*>(&window.records()));
    QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
    const QStringList titles{u"序号"_s, u"浏览日期"_s, u"网页标题"_s, u"页面地址"_s};
    // The four widths add up to 644 pixels, which leaves 16 of the list's 660 spare.
    const QList<int> widths{72, 184, 222, 166};
    QCOMPARE(window.records().columnCount(), titles.size());
    for (int column = 0; column < titles.size(); ++column) {
        QCOMPARE(window.records().headerData(column, Qt::Horizontal).toString(), titles[column]);
        QCOMPARE(list.columnWidth(column), widths[column]);
    }

    // The captions fit their buttons, the style's margins included.
    QVERIFY(show_and_activate(window));
    // Checked after showing, since the size hints must include the style's margins as applied to
    // the shown window.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->objectName()));
        QVERIFY2(button->sizeHint().height() <= button->height(), qPrintable(button->objectName()));
    }
}

// The longest usual contents fit their columns at the window's size: a six-digit running number beside
// the check box, a date with hour, minute and second; the user may drag a column wider.
void HistoryWindowTest::columns_holdSixDigitNumbersAndFullDates() {
    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file({u"2026年12月12日19时18分59秒=甲|http://a.example/"_s})));
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    QVERIFY(show_and_activate(window));
    const QTableView& list = *control<QTableView>(window, u"历史记录超级列表框"_s);
    const QFontMetrics metrics(list.font());
    // Eight pixels in all, shared between the two ends of the cell.
    constexpr int padding = 8; // the cell's margins at both ends
    const int check_box = list.style()->pixelMetric(QStyle::PM_IndicatorWidth);
    // Column 0 must hold the check indicator plus "100000", the widest six-digit number.
    QVERIFY(check_box + metrics.horizontalAdvance(u"100000"_s) + padding <= list.columnWidth(0));
    const int date = metrics.horizontalAdvance(u"2026年12月12日19时18分59秒"_s);
    // The message names the font family, since the date's width depends on the fonts installed on
    // the machine.
    QVERIFY2(date + padding <= list.columnWidth(1),
             qPrintable(u"the date takes %1 pixels in %2, the column has %3"_s.arg(date)
                            .arg(QFontInfo(list.font()).family())
                            .arg(list.columnWidth(1))));
    // Every column is Interactive, so the user can drag it wider.
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(list.horizontalHeader()->sectionResizeMode(column), QHeaderView::Interactive);
    }
}

// Nothing to clear: no dangerous question about an empty history.
void HistoryWindowTest::removeAll_ofAnEmptyHistory_asksNothing() {
    const DataDir dir;
    const Text before = data_file({});
    QVERIFY(dir.write_data_file(before));
    const MessageBox::Recorder boxes;
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    QCOMPARE(window.records().row_count(), 0);
    // Any box, including a confirmation, would have been caught by the recorder; the unchanged
    // bytes show nothing was written either.
    control<QPushButton>(window, u"全部删除按钮"_s)->click();
    QVERIFY(boxes.boxes().empty());
    QCOMPARE(bytes(dir.read_data_file()), bytes(before));
}

void HistoryWindowTest::keys_enterOnListAndEscape_pressNothingAndClose() {
    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file({u"2020年6月17日9时=甲|http://a.example/"_s})));
    const MessageBox::Recorder boxes;
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    const QSignalSpy chosen(&window, &HistoryWindow::addressChosen);
    QVERIFY(show_and_activate(window));
    auto* list = control<QTableView>(window, u"历史记录超级列表框"_s);
    click_row(*list, 0);
    window.records().set_ticked(0, true);

    // Enter on the list, with a row selected and ticked, presses no button: no address is handed on,
    // no box asks, and the window stays. (Enter on a focused button presses that button.)
    list->setFocus();
    // Return on the main keyboard and Enter on the keypad are each tried.
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Enter);
    // Lets any queued reaction to the keys run before the checks.
    QTest::qWait(0);
    QVERIFY(boxes.boxes().empty());
    QCOMPARE(chosen.count(), 0);
    QVERIFY(window.isVisible());
    QCOMPARE(window.records().row_count(), 1);

    // Tab runs from the list through the three buttons and the search field back to the list.
    list->setFocus();
    QStringList visited;
    // Five Tabs visit the three buttons and the search field, then come back round to the list.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{u"使用选中项按钮"_s, u"删除勾选项按钮"_s, u"全部删除按钮"_s, u"历史记录搜索框"_s,
                                   u"历史记录超级列表框"_s}));

    // Escape with Shift held does not close the window; only plain Escape, pressed next, does.
    QTest::keyClick(list, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(window.isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

// Creates the application object, runs every slot of the class, and provides main.
QTEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
