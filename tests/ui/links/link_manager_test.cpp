// The link manager window: its frame, controls, keys and tab order, the list filled from the data
// file, the click that copies a row into the edit boxes, and the modal run from the main window.

#include "data_dir.h"
#include "links_test_support.h"
#include "window_driving.h"

#include "app/wiring.h"
#include "store/data_file.h"
#include "store/snapshot.h"
#include "text/gbk.h"
#include "ui/kit/look.h"
#include "ui/main/main_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QScrollBar>
#include <QWindow>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using lorvane::LinkManagerWindow;
using lorvane::MainWindow;
using lorvane::test::address_box;
using lorvane::test::click_through_window;
using lorvane::test::DataDir;
using lorvane::test::file_of;
using lorvane::test::link_list;
using lorvane::test::name_box;
using lorvane::test::rows_of;
using lorvane::test::show_and_activate;

namespace {

// Three links, then the history and the selector settings.
const QStringList three_links{u"[可选组合链接]"_s,
                              u"甲=http://a.example/?u="_s,
                              u"乙=http://b.example/?u="_s,
                              u"丙=http://c.example/?u="_s,
                              u"[历史记录]"_s,
                              u"2020年6月17日9时=某页|http://v.example/1"_s,
                              u"[组合框配置]"_s,
                              u"默认选中项=0"_s};

// The control that owns the keyboard focus.
QString focused_control(const QWidget& window) {
    // Walks up from the focused widget and stops at the window, so focus held by an inner part of
    // a control still reports that control; it yields empty when nothing has focus, when focus is
    // outside the window, or when it is on the window itself.
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr && widget != &window;
         widget = widget->parentWidget()) {
        // Only a named widget whose parent is the window itself counts, so a named inner child of
        // a control is passed over in favour of the control that holds it.
        if (!widget->objectName().isEmpty() && widget->parentWidget() == &window) {
            return widget->objectName();
        }
    }
    return {};
}

// The centre of a cell in viewport coordinates, which is where QTest::mouseClick on the viewport
// expects its point.
QPoint row_centre(const QTableView& list, int row, int column) {
    return list.visualRect(list.model()->index(row, column)).center();
}

// Where the style draws the check box of `row`.
QPoint check_box_centre(const QTableView& list, int row) {
    // Builds the option the way an item with a check indicator and display text in column 0 is
    // laid out, so the style's check-indicator rect matches where the box is drawn; the result is
    // in the same viewport coordinates as visualRect.
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.rect = list.visualRect(list.model()->index(row, 0));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = list.model()->index(row, 0).data().toString();
    return list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list).center();
}

} // namespace

// QTest runs these private slots in the order they are declared, and it runs each test once per
// row that its same-named _data slot adds.
class LinkManagerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test, so every size, font and colour measured below comes from
    // the look the program sets.
    void initTestCase() { lorvane::apply_program_look(); }

    void open_listsEveryLinkWithItsKey_data();
    void open_listsEveryLinkWithItsKey();
    // The link list is filled again from a snapshot after the file has changed, and the names
    // listed when the window opened decide which rows appear.
    void fillLinkList_afterFileChange_keepsListedNamesWithValuesNow();

    void clickInList_copiesFirstSelectedRow_data();
    void clickInList_copiesFirstSelectedRow();
    // Clicks on the check box tick rows without changing the selection, so the row that gets
    // copied may differ from the row that was ticked.
    void clickOnCheckBox_ticksRowAndCopiesFirstSelected();
    void keyboardSelection_copiesNothing();

    void build_placesEachControlWithItsCaption_data();
    void build_placesEachControlWithItsCaption();
    void show_givesFixedDialogFrameCentredOnScreen();
    void build_givesListItsColumnsAndLook();
    void show_captionsFitTheirControls();
    void show_namesAndWholeStatusesFitWithoutScrolling();
    void statusColumn_coloursAndTooltips();
    void tab_movesFocusThroughControlsInOrder();
    void escape_closesWindowOnlyWithoutModifiers_data();
    void escape_closesWindowOnlyWithoutModifiers();
    void enterOutsideButtons_pressesNoButton();

    void openFromMainWindow_blocksMainWindowUntilClosed();

    void emptyList_showsGreyHintInItsMiddle_untilALinkExists();
};

// Each expected row is written as number|name|address, and the keys are the names in list order;
// only the link section's entries become rows, so the history and selector settings in three_links
// list nothing.
void LinkManagerTest::open_listsEveryLinkWithItsKey_data() {
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("keys");

    // The rows keep the file's order and are numbered from 1.
    QTest::newRow("three links in file order")
        << three_links
        << QStringList{u"1|甲|http://a.example/?u="_s, u"2|乙|http://b.example/?u="_s, u"3|丙|http://c.example/?u="_s}
        << QStringList{u"甲"_s, u"乙"_s, u"丙"_s};
    // Once one empty address hid every link, and with them the way to remove it.
    QTest::newRow("empty first address still lists all")
        << QStringList{u"[可选组合链接]"_s, u"空="_s, u"甲=http://a.example/"_s, u"乙="_s}
        << QStringList{u"1|空|"_s, u"2|甲|http://a.example/"_s, u"3|乙|"_s} << QStringList{u"空"_s, u"甲"_s, u"乙"_s};
    // A line with no '=' still takes a row and a number, with an empty name, an empty address and
    // a null key, so the row after it keeps number 3.
    QTest::newRow("line without = lists as an empty key")
        << QStringList{u"[可选组合链接]"_s, u"甲=http://a.example/"_s, u"odd line"_s, u"乙=http://b.example/"_s}
        << QStringList{u"1|甲|http://a.example/"_s, u"2||"_s, u"3|乙|http://b.example/"_s}
        << QStringList{u"甲"_s, QString(), u"乙"_s};
    // Blanks around the address in the file are trimmed before it is shown.
    QTest::newRow("blanks around the value are not shown")
        << QStringList{u"[可选组合链接]"_s, u"甲= http://a.example/ "_s} << QStringList{u"1|甲|http://a.example/"_s}
        << QStringList{u"甲"_s};
    // With no link section at all, the list is empty and so are the keys.
    QTest::newRow("no link section") << QStringList{u"[历史记录]"_s, u"2020年6月17日=页|http://v.example/"_s}
                                     << QStringList() << QStringList();
    // A link header that is the file's last line, with nothing after it, lists no rows.
    QTest::newRow("header without any = after it")
        << QStringList{u"[组合框配置]"_s, u"默认选中项=0"_s, u"[可选组合链接]"_s} << QStringList() << QStringList();
    // All links removed, the header left behind, and a later section with entries.
    QTest::newRow("empty section before one with entries")
        << QStringList{u"[可选组合链接]"_s, u"[历史记录]"_s, u"2020年6月17日=页|http://v.example/"_s} << QStringList()
        << QStringList();
    // An empty table row writes no data file at all, so this case opens the manager with no file
    // present.
    QTest::newRow("no file") << QStringList() << QStringList() << QStringList();
}

// The manager is built from the same services as the main window, and its rows, its keys and its
// listed names are compared in that one order.
void LinkManagerTest::open_listsEveryLinkWithItsKey() {
    QFETCH(QStringList, file);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, keys);

    DataDir dir;
    // An empty file list is taken to mean no file, so nothing is written for that row.
    if (!file.isEmpty()) {
        QVERIFY(dir.write_data_file(file_of(file)));
    }
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    QCOMPARE(rows_of(manager.list_model()), rows);
    QStringList row_keys;
    for (int row = 0; row < manager.list_model().row_count(); ++row) {
        row_keys << lorvane::to_qstring(manager.list_model().key(row));
        // No row is ticked when the window opens, whatever the file holds.
        QVERIFY(!manager.list_model().is_ticked(row));
    }
    QCOMPARE(row_keys, keys);
    // listed_names must hold the same names as the row keys, in the same order; the later refill
    // depends on this.
    QCOMPARE(lorvane::test::texts_of(manager.listed_names()), keys);
}

// Row 0 is ticked before the refill so the check at the end can show that refilling drops every
// tick.
void LinkManagerTest::fillLinkList_afterFileChange_keepsListedNamesWithValuesNow() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(three_links)));
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    manager.list_model().set_ticked(0, true);

    // The rows come from the names the manager listed; each value is read from the file as it is
    // now: a changed value shows, a name gone from the file shows empty, a name new to it not at all.
    const lorvane::DataFile data = dir.data();
    // Three changes, one of each kind: 乙 gets a new address, 丙 is deleted and 丁 is added.
    QVERIFY(data.write_entry(lorvane::link_section(), lorvane::gbk("乙"), "http://new.example/"));
    QVERIFY(data.delete_entry(lorvane::link_section(), lorvane::gbk("丙")));
    QVERIFY(data.write_entry(lorvane::link_section(), lorvane::gbk("丁"), "http://d.example/"));
    // The snapshot is loaded after all three writes, so the refill sees the file as it now stands.
    manager.fill_link_list(lorvane::DataSnapshot::load(data));
    // The rows follow the names listed at opening: 乙 shows its new address, 丙 stays as row 3 with
    // an empty address, and 丁 does not appear.
    QCOMPARE(rows_of(manager.list_model()),
             (QStringList{u"1|甲|http://a.example/?u="_s, u"2|乙|http://new.example/"_s, u"3|丙|"_s}));
    // The listed names are left unchanged by the refill, so 丁 is still not among them.
    QCOMPARE(lorvane::test::texts_of(manager.listed_names()), (QStringList{u"甲"_s, u"乙"_s, u"丙"_s}));
    QVERIFY(!manager.list_model().is_ticked(0));
}

// Each row lists the rows clicked in turn; -1 stands for a click in the empty space below the
// rows.
void LinkManagerTest::clickInList_copiesFirstSelectedRow_data() {
    QTest::addColumn<QList<int>>("clicks"); // rows clicked in turn; -1: empty space below the rows
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");

    QTest::newRow("a row") << QList<int>{1} << Qt::KeyboardModifiers() << u"乙"_s << u"http://b.example/?u="_s;
    QTest::newRow("another row replaces it")
        << QList<int>{1, 2} << Qt::KeyboardModifiers() << u"丙"_s << u"http://c.example/?u="_s;
    // A click below the rows clears the selection, so both boxes end up empty and the typed text
    // is gone.
    QTest::newRow("empty space empties both boxes")
        << QList<int>{1, -1} << Qt::KeyboardModifiers() << QString() << QString();
    // With Ctrl the earlier row stays selected, and the first selected row is the one copied.
    QTest::newRow("Ctrl adds a later row: the first stays current")
        << QList<int>{0, 2} << Qt::KeyboardModifiers(Qt::ControlModifier) << u"甲"_s << u"http://a.example/?u="_s;
    // After a Ctrl+click the rows 1 and 2 are selected, and the first selected row by row order is
    // 1, so 乙 is the one copied.
    QTest::newRow("Ctrl adds an earlier row: it becomes current")
        << QList<int>{2, 1} << Qt::KeyboardModifiers(Qt::ControlModifier) << u"乙"_s << u"http://b.example/?u="_s;
    // A Ctrl+click on the only selected row deselects it, leaving no selection and both boxes
    // empty.
    QTest::newRow("Ctrl takes the only row away: none")
        << QList<int>{1, 1} << Qt::KeyboardModifiers(Qt::ControlModifier) << QString() << QString();
}

// Both boxes are filled with text beforehand, so a click that copied nothing, or emptied nothing,
// would leave that text behind and show up in the comparison.
void LinkManagerTest::clickInList_copiesFirstSelectedRow() {
    QFETCH(QList<int>, clicks);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, name);
    QFETCH(QString, address);

    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(three_links)));
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    QVERIFY(show_and_activate(manager));
    name_box(manager).setText(u"typed"_s);
    address_box(manager).setText(u"typed"_s);

    QWidget* viewport = link_list(manager).viewport();
    // A point 4 pixels above the bottom of the viewport; this relies on the three rows ending
    // above that point.
    const QPoint below_rows(viewport->width() / 2, viewport->height() - 4);
    for (int i = 0; i < clicks.size(); ++i) {
        // Clicks go to column 1, the name column, so they land on text and well away from the
        // check box in column 0.
        const QPoint at = clicks[i] < 0 ? below_rows : row_centre(link_list(manager), clicks[i], 1);
        // The first click selects plainly; the modifier is for the following ones.
        QTest::mouseClick(viewport, Qt::LeftButton, i == 0 ? Qt::KeyboardModifiers() : modifiers, at);
    }
    QCOMPARE(name_box(manager).text(), name);
    QCOMPARE(address_box(manager).text(), address);
    // Clicks on the text select, they never tick.
    QVERIFY(manager.list_model().ticked_rows().empty());
}

// A click on a check box ticks or unticks its row and leaves the selection as it was, as the
// toolkit's views do; the first selected row is then copied, which need not be the row whose box was
// clicked, and with no row selected both boxes are emptied.
void LinkManagerTest::clickOnCheckBox_ticksRowAndCopiesFirstSelected() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(three_links)));
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    QVERIFY(show_and_activate(manager));
    QTableView& list = link_list(manager);
    QWidget* viewport = list.viewport();
    QLineEdit& name = name_box(manager);
    QLineEdit& address = address_box(manager);
    name.setText(u"typed"_s);
    address.setText(u"typed"_s);

    // With nothing selected, ticking row 2 leaves no current row, and the copy of no row empties
    // the typed text from both boxes.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, check_box_centre(list, 2));
    QCOMPARE(manager.list_model().ticked_rows(), std::vector<int>{2});
    QCOMPARE(lorvane::current_row(list), -1);
    QCOMPARE(name.text(), QString());
    QCOMPARE(address.text(), QString());

    // A click on row 0's address cell selects row 0; the name box is then set to "typed" again, so
    // the next check proves that a click on a box copies anew.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row_centre(list, 0, 2));
    name.setText(u"typed"_s);
    // Ticking row 1 leaves row 0 current and copies row 0 again; ticked_rows returns the rows in
    // ascending order, giving 1 then 2.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, check_box_centre(list, 1));
    QCOMPARE(manager.list_model().ticked_rows(), (std::vector<int>{1, 2}));
    QCOMPARE(lorvane::current_row(list), 0);
    QCOMPARE(name.text(), u"甲"_s);
    QCOMPARE(address.text(), u"http://a.example/?u="_s);

    // A second click on a box unticks it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, check_box_centre(list, 2));
    QCOMPARE(manager.list_model().ticked_rows(), std::vector<int>{1});
    QCOMPARE(name.text(), u"甲"_s);
}

// After a mouse click has copied row 0, Down moves the current row to 1 but the boxes still show
// row 0, because only mouse clicks copy.
void LinkManagerTest::keyboardSelection_copiesNothing() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(three_links)));
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    QVERIFY(show_and_activate(manager));
    QTableView& list = link_list(manager);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row_centre(list, 0, 1));
    QCOMPARE(name_box(manager).text(), u"甲"_s);

    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(lorvane::current_row(list), 1);
    QCOMPARE(name_box(manager).text(), u"甲"_s);
}

// Places are in window coordinates: labels sit at x 8 with width 64, their edit boxes start at 72,
// the buttons are 96 wide with their left edges 112 apart (16, 128, 240, 352), and the list's
// bottom at 120+256 = 376 fits in the 384-high window.
void LinkManagerTest::build_placesEachControlWithItsCaption_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");

    QTest::newRow("标签1") << u"标签1"_s << QRect(8, 8, 64, 24) << u"显示名称:"_s;
    QTest::newRow("编辑框1") << u"编辑框1"_s << QRect(72, 8, 518, 24) << QString();
    QTest::newRow("标签2") << u"标签2"_s << QRect(8, 56, 64, 24) << u"链接地址:"_s;
    QTest::newRow("编辑框2") << u"编辑框2"_s << QRect(72, 56, 518, 24) << QString();
    QTest::newRow("添加按钮") << u"添加按钮"_s << QRect(16, 88, 96, 24) << u"添加"_s;
    QTest::newRow("连续添加按钮") << u"连续添加按钮"_s << QRect(128, 88, 96, 24) << u"连续添加"_s;
    QTest::newRow("删除选中按钮") << u"删除选中按钮"_s << QRect(240, 88, 96, 24) << u"删除选中"_s;
    QTest::newRow("全部清空按钮") << u"全部清空按钮"_s << QRect(352, 88, 96, 24) << u"全部清空"_s;
    QTest::newRow("超级列表框1") << u"超级列表框1"_s << QRect(8, 120, 590, 256) << QString();
}

void LinkManagerTest::build_placesEachControlWithItsCaption() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);

    DataDir dir;
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    // findChild searches all descendants, so the direct-parent check that follows is what pins
    // each control to the window itself.
    auto* control = manager.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget(), &manager);
    QCOMPARE(control->geometry(), place);
    QVERIFY(manager.rect().contains(control->geometry()));
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QVERIFY(!label->wordWrap());
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // Neither autoDefault nor default is set on any button, so Enter in the window is never
        // turned into a button press.
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(edit->text(), QString());
    }
}

void LinkManagerTest::show_givesFixedDialogFrameCentredOnScreen() {
    DataDir dir;
    MainWindow main(dir.services());
    // The main window sits at the screen's corner, so a manager placed over its owner could not
    // also be at the screen's centre.
    main.move(0, 0); // away from the middle, so a dialog centred over its owner would show it
    QVERIFY(show_and_activate(main));
    LinkManagerWindow manager(dir.services(), main);
    QCOMPARE(manager.windowTitle(), u"添加可选链接"_s);
    QCOMPARE(manager.objectName(), u"添加可选链接"_s);
    const Qt::WindowFlags flags = manager.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes fix the client area at 606 by 384.
    QCOMPARE(manager.minimumSize(), QSize(606, 384));
    QCOMPARE(manager.maximumSize(), QSize(606, 384));
    QVERIFY(!manager.windowIcon().isNull());

    QVERIFY(show_and_activate(manager));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Where the program puts every window, whatever the owner's place: the frame adds its margins.
    QCOMPARE(manager.frameGeometry().topLeft(),
             screen.topLeft() + QPoint((screen.width() - 606) / 2, (screen.height() - 384) / 2));
    // Kept with the main window by the window manager: no taskbar button of its own.
    QCOMPARE(manager.windowHandle()->transientParent(), main.windowHandle());
}

// The view shows the manager's own model, so the checks on list_model elsewhere are checks on what
// is on screen.
void LinkManagerTest::build_givesListItsColumnsAndLook() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(three_links)));
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    const QTableView& list = link_list(manager);
    QCOMPARE(list.model(), &manager.list_model());
    const QHeaderView& header = *list.horizontalHeader();
    // The three columns of the original list, and the check results at their right.
    QCOMPARE(header.count(), 4);
    const QStringList titles{u"序号"_s, u"名称"_s, u"地址"_s, u"状态"_s};
    // The widths add up to 64+150+239+120 = 573 pixels, which is less than the list's width of
    // 590.
    const QList<int> widths{64, 150, 239, 120};
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(list.model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
        QCOMPARE(header.sectionSize(column), widths[column]);
    }
    QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(list.showGrid());
    QVERIFY(!list.isSortingEnabled());
    // The headers can be clicked even though sorting is off.
    QVERIFY(header.sectionsClickable());
    QVERIFY(list.model()->flags(list.model()->index(0, 0)) & Qt::ItemIsUserCheckable);
}

// At the window's own size every link's number, name and whole status are in view together, without
// scrolling sideways: five-digit numbers beside the check box, and the longest usual statuses.
void LinkManagerTest::show_namesAndWholeStatusesFitWithoutScrolling() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(three_links)));
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    QVERIFY(show_and_activate(manager));
    const QTableView& list = link_list(manager);
    const int viewport = list.viewport()->width();
    // A horizontal scroll bar whose maximum is 0 means the columns never scroll sideways; the
    // second check also prints the viewport width when it fails.
    QCOMPARE(list.horizontalScrollBar()->maximum(), 0);
    QVERIFY2(list.columnViewportPosition(3) + list.columnWidth(3) <= viewport, qPrintable(QString::number(viewport)));
    const QFontMetrics metrics(list.font());
    constexpr int padding = 8; // the cell's margins at both ends
    const int check_box = list.style()->pixelMetric(QStyle::PM_IndicatorWidth);
    // Column 0 must hold the style's check indicator, a five-digit number and the margins of the
    // cell.
    QVERIFY2(check_box + metrics.horizontalAdvance(u"20000"_s) + padding <= list.columnWidth(0),
             qPrintable(QStringLiteral("%1 + %2").arg(check_box).arg(metrics.horizontalAdvance(u"20000"_s))));
    for (const QString& status :
         {u"正常 1234毫秒"_s, u"失败 HTTP 404"_s, u"失败 连接失败"_s, u"检测中..."_s, u"失败 空响应"_s}) {
        QVERIFY2(metrics.horizontalAdvance(status) + padding <= list.columnWidth(3), qPrintable(status));
    }
}

// Alive in green, failed in red, unchecked plain; the tooltip says when the link was checked. A cell
// whose text is cut shows the whole text as its tooltip, and the columns can be dragged wider.
void LinkManagerTest::statusColumn_coloursAndTooltips() {
    // The 60 'x' characters make this address longer than the 239-pixel address column, so its
    // cell is cut.
    const QString long_address = u"http://c.example/"_s + QString(60, u'x') + u"?u="_s;
    DataDir dir;
    // Each entry in the check section is read as milliseconds|status|time; 丙 has no entry, so its
    // status cell is left plain and has no tooltip.
    QVERIFY(dir.write_data_file(file_of({u"[可选组合链接]"_s, u"甲=http://a.example/?u="_s, u"乙=http://b.example/?u="_s,
                                         u"丙="_s + long_address, u"[链接检测]"_s,
                                         u"甲=87|正常|2026年12月12日9时5分3秒"_s, u"乙=-1|超时|2026年12月11日"_s})));
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    QVERIFY(show_and_activate(manager));
    QTableView& list = link_list(manager);
    const QAbstractItemModel& model = *list.model();
    // The colour is read from the ForegroundRole of the status column, and green or red is judged
    // by which channel is largest rather than by an exact value.
    const auto colour = [&model](int row) { return model.index(row, 3).data(Qt::ForegroundRole).value<QColor>(); };
    QVERIFY2(colour(0).green() > colour(0).red() && colour(0).green() > colour(0).blue(), qPrintable(colour(0).name()));
    QVERIFY2(colour(1).red() > colour(1).green() && colour(1).red() > colour(1).blue(), qPrintable(colour(1).name()));
    QVERIFY(!model.index(2, 3).data(Qt::ForegroundRole).isValid());
    QCOMPARE(model.index(0, 3).data(Qt::ToolTipRole).toString(), u"检测时间:2026年12月12日9时5分3秒"_s);
    QCOMPARE(model.index(1, 3).data(Qt::ToolTipRole).toString(), u"检测时间:2026年12月11日"_s);
    QVERIFY(!model.index(2, 3).data(Qt::ToolTipRole).isValid());

    // The tooltip a hover there shows; empty when the event is left to others (no tooltip).
    const auto tip_at = [&list](int row, int column) {
        const QPoint pos = list.visualRect(list.model()->index(row, column)).center();
        QHelpEvent help(QEvent::ToolTip, pos, list.viewport()->mapToGlobal(pos));
        help.accept();
        QApplication::sendEvent(list.viewport(), &help);
        return help.isAccepted() ? QToolTip::text() : QString();
    };
    QCOMPARE(tip_at(2, 2), long_address);  // cut: the whole address
    // A name that fits gets no tooltip from the view.
    QCOMPARE(tip_at(0, 1), QString());     // "甲" fits
    QCOMPARE(tip_at(0, 3), u"检测时间:2026年12月12日9时5分3秒"_s);
    QCOMPARE(list.horizontalHeader()->sectionResizeMode(2), QHeaderView::Interactive);
}

// Labels must fit their text in width and font height, buttons must be at least their size hint,
// and the header must be taller than its font.
void LinkManagerTest::show_captionsFitTheirControls() {
    DataDir dir;
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    QVERIFY(show_and_activate(manager));
    for (QLabel* label : manager.findChildren<QLabel*>()) {
        const QFontMetrics metrics(label->font());
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(label->objectName()));
        QVERIFY2(metrics.height() <= label->height(), qPrintable(label->objectName()));
    }
    for (QPushButton* button : manager.findChildren<QPushButton*>()) {
        const QSize needed = button->sizeHint();
        QVERIFY2(needed.width() <= button->width() && needed.height() <= button->height(),
                 qPrintable(button->objectName()));
    }
    const QHeaderView& header = *link_list(manager).horizontalHeader();
    QVERIFY(QFontMetrics(header.font()).height() < header.height());
}

void LinkManagerTest::tab_movesFocusThroughControlsInOrder() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(three_links)));
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    QVERIFY(show_and_activate(manager));
    name_box(manager).setFocus();
    // Focus changes reach the window through events, so the comparison waits until the name box
    // really holds focus.
    QTRY_COMPARE(focused_control(manager), u"编辑框1"_s);

    // Labels never take focus, and seven Tab presses wrap round from the last button back to the
    // name box.
    const QStringList order{u"编辑框2"_s,      u"超级列表框1"_s,  u"添加按钮"_s, u"连续添加按钮"_s,
                            u"删除选中按钮"_s, u"全部清空按钮"_s, u"编辑框1"_s};
    QStringList visited;
    for (int i = 0; i < order.size(); ++i) {
        // Each key goes to whichever widget holds focus at that moment, since every press moves
        // focus on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focused_control(manager);
    }
    QCOMPARE(visited, order);
}

void LinkManagerTest::escape_closesWindowOnlyWithoutModifiers_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("closes");

    QTest::newRow("from the name box") << u"编辑框1"_s << Qt::KeyboardModifiers() << true;
    QTest::newRow("from the list") << u"超级列表框1"_s << Qt::KeyboardModifiers() << true;
    QTest::newRow("from a button") << u"全部清空按钮"_s << Qt::KeyboardModifiers() << true;
    QTest::newRow("Shift+Esc") << u"编辑框2"_s << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+Esc") << u"超级列表框1"_s << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("Alt+Esc") << u"编辑框1"_s << Qt::KeyboardModifiers(Qt::AltModifier) << false;
}

void LinkManagerTest::escape_closesWindowOnlyWithoutModifiers() {
    QFETCH(QString, focus);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, closes);

    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(three_links)));
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    QVERIFY(show_and_activate(manager));
    auto* target = manager.findChild<QWidget*>(focus);
    QVERIFY(target != nullptr);
    target->setFocus();
    // The wait makes sure the Escape below is handled by the control named in that row.
    QTRY_COMPARE(focused_control(manager), focus);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape, modifiers);
    // A closed window is no longer visible; with any modifier held, the window stays open.
    QCOMPARE(manager.isVisible(), !closes);
}

void LinkManagerTest::enterOutsideButtons_pressesNoButton() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(three_links)));
    // The file is read before anything happens, so the last check can compare it byte for byte.
    const lorvane::Text before = dir.read_data_file();
    MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    QVERIFY(show_and_activate(manager));
    // A valid name and address are typed, so an Add pressed by mistake would change the file.
    name_box(manager).setText(u"新链接"_s);
    address_box(manager).setText(u"https://new.example/"_s);

    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QPushButton* button : manager.findChildren<QPushButton*>()) {
        spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
    }
    // Enter on an edit box or the list presses nothing; on a focused button it presses that button.
    for (QWidget* control : manager.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QPushButton*>(control) != nullptr) {
            continue;
        }
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        QTest::keyClick(control, Qt::Key_Enter);
    }
    for (const auto& spy : spies) {
        QVERIFY(spy->isEmpty());
    }
    QVERIFY(manager.isVisible());
    // No button fired, the window stayed open, and the file is unchanged byte for byte.
    QCOMPARE(lorvane::test::bytes(dir.read_data_file()), lorvane::test::bytes(before));
}

void LinkManagerTest::openFromMainWindow_blocksMainWindowUntilClosed() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(three_links)));
    const lorvane::Services services = dir.services();
    // Not wired to the app: a click on its button only asks for the manager, and the spy counts it.
    MainWindow main(services);
    QVERIFY(show_and_activate(main));
    QSignalSpy requests(&main, &MainWindow::linkManagerRequested);
    QPushButton& manager_button = lorvane::test::link_manager_button(main);

    LinkManagerWindow* seen = nullptr;
    // It starts at -1, so a timer callback that never reached its count cannot pass as a 0.
    qsizetype requests_while_open = -1;
    bool list_filled = false;
    // The zero-delay timer fires inside the event loop that open_link_manager runs until the
    // manager closes; if the QTRY_VERIFY fails it returns from the lambda early, leaving seen
    // null, and the check after the call then fails.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<LinkManagerWindow*>(QApplication::activeModalWidget()) != nullptr);
        seen = qobject_cast<LinkManagerWindow*>(QApplication::activeModalWidget());
        list_filled = seen->list_model().row_count() == 3 && seen->isVisible();
        // Clicking the main window's button while the manager is open must raise no request,
        // because the modal manager blocks the main window.
        click_through_window(manager_button);
        requests_while_open = requests.count();
        // Escape closes the manager, which ends the call to open_link_manager.
        QTest::keyClick(&name_box(*seen), Qt::Key_Escape);
    });
    lorvane::open_link_manager(main, services);

    QVERIFY(seen != nullptr);
    QVERIFY(list_filled);
    QCOMPARE(requests_while_open, 0);
    // After the call returns, no modal widget is left and no manager remains among the main
    // window's children.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // Closed, the manager is gone, and the main window takes clicks again.
    QVERIFY(main.findChildren<LinkManagerWindow*>().isEmpty());
    // With the manager gone, the same click now reaches the button and raises exactly one request.
    click_through_window(manager_button);
    QCOMPARE(requests.count(), 1);
}

namespace {

// Whether anything but the white background is drawn across the middle of the list's viewport.
bool middle_drawn(const QTableView& list) {
    // Grabs the viewport and scans the 9 pixel rows around its middle for any pixel that is not
    // white; it depends on the viewport's background being white.
    const QImage picture = list.viewport()->grab().toImage();
    const int middle = picture.height() / 2;
    for (int y = middle - 4; y <= middle + 4; ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixelColor(x, y) != QColor(Qt::white)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

void LinkManagerTest::emptyList_showsGreyHintInItsMiddle_untilALinkExists() {
    DataDir dir;
    // The data dir gets no file, so the manager opens with an empty list.
    lorvane::test::Windows windows(dir);
    LinkManagerWindow& manager = windows.manager;
    QVERIFY(show_and_activate(manager));
    const QTableView& list = link_list(manager);
    auto* hint = lorvane::test::control<QLabel>(list, u"空列表提示"_s);
    // It says what to do in this window, not which button opened it.
    QCOMPARE(hint->text(), u"在上方输入显示名称和链接地址,点击“添加”;\n或在列表上点右键导入链接"_s);
    // The hint uses the palette's placeholder colour, which is checked not to be black.
    QCOMPARE(hint->palette().color(QPalette::WindowText), hint->palette().color(QPalette::PlaceholderText));
    QVERIFY(hint->isVisible());
    // The hint covers the whole viewport and is centred, so its text is drawn across the middle
    // band that middle_drawn scans.
    QCOMPARE(hint->geometry(), list.viewport()->rect());
    QCOMPARE(hint->alignment(), Qt::AlignCenter);
    QVERIFY(hint->palette().color(QPalette::WindowText) != QColor(Qt::black));
    QVERIFY(middle_drawn(list));

    name_box(manager).setText(u"甲"_s);
    address_box(manager).setText(u"https://a.example/?u="_s);
    {
        // The answerer lives only for this block, so any box that add_link shows is answered and
        // nothing is left waiting after it.
        lorvane::test::ModalAnswerer answerer;
        manager.add_link(false);
    }
    // Once a link exists, the hint is hidden and the middle band comes out white, so the single
    // row does not reach down into it.
    QVERIFY(!hint->isVisible());
    QVERIFY(!middle_drawn(list));

    // The answer is set before the call so the clearing warning is confirmed; after the list
    // empties, the hint shows again.
    lorvane::MessageBox::setNextAnswer(lorvane::MessageBox::Ok);
    manager.remove_all_links();
    QVERIFY(hint->isVisible());
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(LinkManagerTest)
#include "link_manager_test.moc"
