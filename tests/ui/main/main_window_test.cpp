// The main window: start-up over the data file, the link selector and its remembered index, and the
// window's controls, keys and tab order.

#include "data_dir.h"
#include "main_test_support.h"
#include "window_driving.h"

#include "store/data_file.h"
#include "store/snapshot.h"
#include "text/gbk.h"
#include "ui/kit/look.h"
#include "ui/main/main_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using lorvane::DataSnapshot;
using lorvane::gbk;
using lorvane::MainWindow;
using lorvane::Text;
using lorvane::test::address_edit;
using lorvane::test::control;
using lorvane::test::history_toolbar;
using lorvane::test::link_selector;

namespace {

// Turns the project's Text into a QByteArray, so that file contents and stored entries are
// compared as raw bytes and QCOMPARE prints both sides when they differ.
QByteArray bytes(const Text& text) {
    return QByteArray::fromStdString(text);
}

// "[可选组合链接]" with `count` links named 链接1, 链接2 …, then "[组合框配置]" holding `stored`
// as "默认选中项" unless `stored` is null.
Text links_file(int count, const char* stored) {
    // Every line ends in CRLF, and section and key names go through gbk(), so the file is written
    // in the same encoding the window reads. For example, count 2 with stored "1" gives two link
    // lines, then the config section with its key set to 1.
    Text file = gbk("[可选组合链接]\r\n");
    for (int i = 1; i <= count; ++i) {
        // Both the name and the address carry the index, so each link differs from the others.
        // With count 0 the section header stands alone with no entries.
        file += gbk("链接") + std::to_string(i) + "=http://jx" + std::to_string(i) + ".example/?url=\r\n";
    }
    // A null `stored` leaves out the whole config section. A non-null one is appended byte for
    // byte, so callers can store blanks, letters or negative numbers.
    if (stored != nullptr) {
        file += gbk("[组合框配置]\r\n默认选中项=") + stored + "\r\n";
    }
    return file;
}

// Gathers the item texts in row order, empty names included, so a whole list can be checked in one
// QCOMPARE.
QStringList items_of(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) {
        items << box.itemText(i);
    }
    return items;
}

// The control that owns the keyboard focus: the combo box for the field inside it.
QString focused_control(const QWidget& window) {
    // Walks up from the focus widget toward the window and returns the first named ancestor whose
    // parent is the window itself. The editable combo box's inner line edit therefore reports the
    // combo box's name. The result is empty when nothing has focus or the focus lies outside the
    // window.
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr && widget != &window;
         widget = widget->parentWidget()) {
        // The parent check passes over named widgets nested deeper inside a control, so only the
        // window's own direct children are ever reported.
        if (!widget->objectName().isEmpty() && widget->parentWidget() == &window) {
            return widget->objectName();
        }
    }
    return {};
}

// Picks an item of 组合框1 the way the user does: open the list and click the item.
void pick_from_list(QComboBox& box, int row) {
    // The list opens in a window of its own, and a click sent before that window is exposed would
    // hit nothing.
    box.showPopup();
    QAbstractItemView* list = box.view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    // visualRect is in viewport coordinates, which is why the click goes to the viewport rather
    // than to the view.
    const QRect item = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    // The list closes after the click has been handled, so this polls until it is hidden; only
    // then do callers read the stored entry.
    QTRY_VERIFY(!list->isVisible());
}

// Reads the entry the window writes, through the same section and key the program uses, so no test
// spells the GBK names out itself.
QByteArray stored_selection(const lorvane::DataFile& data) {
    return bytes(data.read_entry(lorvane::selector_section(), lorvane::selector_key()));
}

using lorvane::test::show_and_activate;

// The expected focus chain, starting at 编辑框1: sixteen names, after which Tab is expected to return
// to 编辑框1.
const QStringList tab_order{u"编辑框1"_s,   u"组合打开按钮"_s, u"组合打开菜单按钮"_s, u"组合框1"_s,    u"组合打开按钮1"_s,  u"奇艺按钮1"_s,
                            u"腾讯按钮2"_s, u"优酷按钮3"_s,    u"搜狐按钮4"_s,  u"PPTV按钮5"_s,      u"芒果按钮6"_s,
                            u"乐视按钮7"_s, u"土豆按钮8"_s,    u"M1905按钮9"_s, u"监控安防按钮10"_s, u"工具条_网页"_s};

} // namespace

// Each slot makes its own DataDir and window, so no test sees another's data file, selection or
// focus.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Every window fetches the announcement while it is made; the services of DataDir answer nothing
    // at once, so no test waits on the network and the strip starts empty.
    void initTestCase() { lorvane::apply_program_look(); }

    void firstStart_withoutDataFolder_createsFolderAndLeavesSelectorEmpty();
    void start_withLinks_fillsSelectorInFileOrder();
    void fillLinkSelector_afterASelection_leavesNoItemSelected();
    void restoreLinkSelection_storedIndex_selectsTheClampedItem_data();
    void restoreLinkSelection_storedIndex_selectsTheClampedItem();
    void userPick_fromListOnly_writesItsIndexAtOnce();
    void dataFolder_withChineseName_isReadAndWritten();
    void closedSelector_arrowWheelOrTypedName_writesNothing();
    void selectionFromCode_fillRestoreOrPrepare_writesNothing();
    void refreshLinkSelector_afterFileChanged_showsNewLinksAtStoredIndex();
    void linkManagerButton_click_asksForTheLinkManager();

    void escapeKey_fromAnyControl_closesWindowUnlessModified_data();
    void escapeKey_fromAnyControl_closesWindowUnlessModified();
    void tabKey_fromEditBox_visitsControlsInOrder();
    void enterKey_inEditBoxOrSelector_pressesNoButton();

    void layout_eachControl_standsAtItsPlace_data();
    void layout_eachControl_standsAtItsPlace();
    void window_asMade_hasFixedFrameAndCaption();
    void toolbar_asMade_liesAboveLabelAndAsksForTheHistory();
    void captions_atProgramFont_fitTheirControls();
    void selectorHint_withoutLinks_showsGreyHintThatFits();
    void selectorHint_onceALinkExists_vanishes();
};

// The folder must be absent beforehand, so that making the window is shown to be what creates it.
void MainWindowTest::firstStart_withoutDataFolder_createsFolderAndLeavesSelectorEmpty() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.valid());
    QVERIFY(!QFileInfo::exists(dir.data_folder()));

    MainWindow window(dir.services());
    // Construction alone creates the folder, without showing the window.
    QVERIFY(QFileInfo(dir.data_folder()).isDir());
    QCOMPARE(link_selector(window).count(), 0);
    // With no links, the selection is -1 and the field is empty, not a placeholder value.
    QCOMPARE(link_selector(window).currentIndex(), -1);
    QCOMPARE(link_selector(window).currentText(), QString());
    // Nothing was written: the folder stays empty.
    QVERIFY(!QFileInfo::exists(dir.data_file()));
}

void MainWindowTest::start_withLinks_fillsSelectorInFileOrder() {
    lorvane::test::DataDir dir;
    // 乙链接, 甲链接, an entry without a name, PPTV解析 — in GBK, as the file holds them.
    QVERIFY(dir.write_data_file("[\xbf\xc9\xd1\xa1\xd7\xe9\xba\xcf\xc1\xb4\xbd\xd3]\r\n"
                                "\xd2\xd2\xc1\xb4\xbd\xd3=http://b.example/?u=\r\n"
                                "\xbc\xd7\xc1\xb4\xbd\xd3=http://a.example/?u=\r\n"
                                "=http://empty.example/\r\n"
                                "PPTV\xbd\xe2\xce\xf6=http://p.example/\r\n"
                                "[\xd7\xe9\xba\xcf\xbf\xf2\xc5\xe4\xd6\xc3]\r\n"
                                "\xc4\xac\xc8\xcf\xd1\xa1\xd6\xd0\xcf\xee=1\r\n"));
    MainWindow window(dir.services());
    // The items keep file order, and the nameless entry still takes a row, so stored index 1 lands
    // on the second entry of the file.
    QCOMPARE(items_of(link_selector(window)), (QStringList{u"乙链接"_s, u"甲链接"_s, QString(), u"PPTV解析"_s}));
    QCOMPARE(link_selector(window).currentIndex(), 1);
    QCOMPARE(link_selector(window).currentText(), u"甲链接"_s);
}

void MainWindowTest::fillLinkSelector_afterASelection_leavesNoItemSelected() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links_file(3, "1")));
    MainWindow window(dir.services());
    // Stored "1" with three links selects the second item at start.
    QCOMPARE(link_selector(window).currentIndex(), 1);

    QVERIFY(dir.write_data_file(links_file(2, "1")));
    // fill_link_selector only replaces the items. Although the new file still stores 1 and has two
    // links, nothing is selected afterwards; choosing the stored item is left to
    // restore_link_selection.
    window.fill_link_selector(DataSnapshot::load(dir.data()));
    QCOMPARE(link_selector(window).count(), 2);
    QCOMPARE(link_selector(window).currentIndex(), -1);
    QCOMPARE(link_selector(window).currentText(), QString());
}

// Each row gives the file's bytes, the number of items expected, and the index expected to be
// selected.
void MainWindowTest::restoreLinkSelection_storedIndex_selectsTheClampedItem_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("selected");

    // The column holds a QByteArray, so the Text file is converted here and back with toStdString
    // in the test slot.
    const auto row = [](const char* name, const Text& file, int items, int selected) {
        QTest::newRow(name) << bytes(file) << items << selected;
    };
    // Below the count, an index selects itself; equal to the count, it selects the last item;
    // above it, the first. With three links: 2 selects 2, 3 selects 2, and 4 selects 0.
    row("2 of three links selects the third", links_file(3, "2"), 3, 2);
    row("2 of two links is clamped to the second", links_file(2, "2"), 2, 1);
    row("2 of one link lies beyond it: the first", links_file(1, "2"), 1, 0);
    row("index equal to the count selects the last", links_file(3, "3"), 3, 2);
    row("index beyond the count selects the first", links_file(3, "4"), 3, 0);
    row("not a number reads as 0", links_file(3, "abc"), 3, 0);
    row("digits after a blank", links_file(3, " 1"), 3, 1);
    row("full-width digit", links_file(3, "\xa3\xb2"), 3, 2);
    // A negative value selects nothing, while a missing config section selects the first link.
    row("negative index selects none", links_file(3, "-1"), 3, -1);
    row("no stored index selects the first", links_file(3, nullptr), 3, 0);
    // Without links, nothing is selected whatever the stored index says.
    row("stored index without links selects none", gbk("[组合框配置]\r\n默认选中项=2\r\n"), 0, -1);
    row("empty file", Text(), 0, -1);
}

void MainWindowTest::restoreLinkSelection_storedIndex_selectsTheClampedItem() {
    QFETCH(QByteArray, file);
    QFETCH(int, items);
    QFETCH(int, selected);

    lorvane::test::DataDir dir;
    // The row's bytes are written to the data file unchanged before the window reads them.
    QVERIFY(dir.write_data_file(file.toStdString()));
    MainWindow window(dir.services());
    QCOMPARE(link_selector(window).count(), items);
    QCOMPARE(link_selector(window).currentIndex(), selected);
    // The field shows the selected item's text.
    QCOMPARE(link_selector(window).currentText(), selected < 0 ? QString() : link_selector(window).itemText(selected));

    // Text typed into the field does not survive a restore.
    link_selector(window).setEditText(u"typed"_s);
    // Restoring again from a snapshot of the same file must give the same index. It also replaces
    // the typed text with that item's text, or with empty text when the index is -1.
    window.restore_link_selection(DataSnapshot::load(dir.data()));
    QCOMPARE(link_selector(window).currentIndex(), selected);
    QCOMPARE(link_selector(window).currentText(), selected < 0 ? QString() : link_selector(window).itemText(selected));
}

void MainWindowTest::userPick_fromListOnly_writesItsIndexAtOnce() {
    lorvane::test::DataDir dir;
    // The stored index starts at 0, so the later picks can be told apart from the start state.
    QVERIFY(dir.write_data_file(links_file(3, "0")));
    MainWindow window(dir.services());
    QVERIFY(show_and_activate(window));

    // A mouse pick of row 2 must already be in the file when the list has closed, without closing
    // the window.
    pick_from_list(link_selector(window), 2);
    QCOMPARE(link_selector(window).currentIndex(), 2);
    QCOMPARE(stored_selection(dir.data()), QByteArray("2"));

    // Picking the same item again writes again, even though the selection does not change.
    QVERIFY(dir.data().write_entry(lorvane::selector_section(), lorvane::selector_key(), "7"));
    // The file holds "2" again, so a pick writes even when it leaves the index unchanged.
    pick_from_list(link_selector(window), 2);
    QCOMPARE(stored_selection(dir.data()), QByteArray("2"));

    // The open list picks with the keyboard too.
    link_selector(window).setFocus();
    link_selector(window).showPopup();
    QAbstractItemView* list = link_selector(window).view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    // Up moves from row 2 to row 1, and Return confirms it from the open list. That counts as a
    // pick, so "1" is written.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(stored_selection(dir.data()), QByteArray("1"));
}

// A program folder with Chinese in its name (a user's name, a folder of the desktop): the links are
// read from its data file and a pick is written back there. On Windows the path goes through GBK to
// the system's wide functions.
void MainWindowTest::dataFolder_withChineseName_isReadAndWritten() {
    // The folder name holds Chinese characters and a blank.
    lorvane::test::DataDir dir(u"链接组合 数据"_s);
    QVERIFY(dir.valid());
    QVERIFY(dir.write_data_file(links_file(3, "0")));
    MainWindow window(dir.services());
    QVERIFY(show_and_activate(window));
    QCOMPARE(items_of(link_selector(window)), (QStringList{u"链接1"_s, u"链接2"_s, u"链接3"_s}));

    pick_from_list(link_selector(window), 2);
    QCOMPARE(stored_selection(dir.data()), QByteArray("2"));
    // Checking the raw file shows that the value reached the file at that path, ending in CRLF
    // like the other lines.
    QVERIFY(QByteArray::fromStdString(dir.read_data_file()).contains("=2\r\n"));
}

// Only a pick from the list is remembered: an arrow key or the wheel over the closed box, or a
// link's name typed into the field and confirmed, writes nothing.
void MainWindowTest::closedSelector_arrowWheelOrTypedName_writesNothing() {
    lorvane::test::DataDir dir;
    const Text file = links_file(3, "1");
    QVERIFY(dir.write_data_file(file));
    MainWindow window(dir.services());
    QVERIFY(show_and_activate(window));
    QComboBox& box = link_selector(window);
    box.setFocus();

    // Up then Down over the closed box moves the selection away from 1 and back. Neither may be
    // stored.
    QTest::keyClick(&box, Qt::Key_Up);
    QTest::keyClick(&box, Qt::Key_Down);
    // An angle delta of -120 is one wheel notch. Its local point 5,5 lies inside the box, and the
    // global point is mapped from it.
    QWheelEvent wheel(QPointF(5, 5), box.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The wheel event is sent straight to the box, so it reaches it whatever lies under the real
    // cursor.
    QApplication::sendEvent(&box, &wheel);
    box.setEditText(u"链接3"_s);
    QTest::keyClick(&box, Qt::Key_Return);
    // Moving focus away from the field and then processing events lets any work queued by the
    // typed text or the focus change run before the file is read.
    control<QPushButton>(window, u"组合打开按钮1"_s)->setFocus();
    QApplication::processEvents();

    // The file must be byte for byte what was written, so not even an unchanged value may be
    // rewritten.
    QCOMPARE(bytes(dir.read_data_file()), bytes(file));
}

void MainWindowTest::selectionFromCode_fillRestoreOrPrepare_writesNothing() {
    lorvane::test::DataDir dir;
    const Text file = links_file(3, "1");
    QVERIFY(dir.write_data_file(file));
    MainWindow window(dir.services());
    const DataSnapshot data = DataSnapshot::load(dir.data());
    window.fill_link_selector(data);
    window.restore_link_selection(data);
    // setCurrentIndex from code changes the index from 1 to 2. Since the file stays unchanged, the
    // window's write cannot hang on an index change alone.
    link_selector(window).setCurrentIndex(2);
    window.prepare_main_window();
    // refresh_link_selector rereads the file and reselects, still without writing.
    window.refresh_link_selector();
    QCOMPARE(bytes(dir.read_data_file()), bytes(file));
}

void MainWindowTest::refreshLinkSelector_afterFileChanged_showsNewLinksAtStoredIndex() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links_file(1, "0")));
    MainWindow window(dir.services());
    QCOMPARE(items_of(link_selector(window)), QStringList{u"链接1"_s});

    // As the link manager leaves the file: a link more, and the stored index on it.
    QVERIFY(dir.write_data_file(links_file(2, "1")));
    // Text typed before a refresh must not outlive it.
    link_selector(window).setEditText(u"typed"_s);
    // The refresh reads the new file: two links and stored index 1, so 链接2 is selected and shown.
    window.refresh_link_selector();
    QCOMPARE(items_of(link_selector(window)), (QStringList{u"链接1"_s, u"链接2"_s}));
    QCOMPARE(link_selector(window).currentIndex(), 1);
    QCOMPARE(link_selector(window).currentText(), u"链接2"_s);
}

void MainWindowTest::linkManagerButton_click_asksForTheLinkManager() {
    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    // Spying on both request signals proves that the click reaches exactly one of them.
    QSignalSpy link_manager_requests(&window, &MainWindow::linkManagerRequested);
    QSignalSpy history_requests(&window, &MainWindow::historyRequested);

    control<QPushButton>(window, u"组合打开按钮1"_s)->click();
    QCOMPARE(link_manager_requests.size(), 1);
    QCOMPARE(history_requests.size(), 0);
    // Unwired, the window opens nothing itself.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Plain Esc closes the window from the edit box, the combo box or a button. With Shift, Ctrl or
// Alt, the window stays open.
void MainWindowTest::escapeKey_fromAnyControl_closesWindowUnlessModified_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("closes");

    QTest::newRow("from the edit box") << u"编辑框1"_s << Qt::KeyboardModifiers() << true;
    QTest::newRow("from the selector") << u"组合框1"_s << Qt::KeyboardModifiers() << true;
    QTest::newRow("from a button") << u"奇艺按钮1"_s << Qt::KeyboardModifiers() << true;
    QTest::newRow("Shift+Esc") << u"编辑框1"_s << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+Esc") << u"组合框1"_s << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("Alt+Esc") << u"编辑框1"_s << Qt::KeyboardModifiers(Qt::AltModifier) << false;
}

void MainWindowTest::escapeKey_fromAnyControl_closesWindowUnlessModified() {
    QFETCH(QString, focus);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, closes);

    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links_file(2, "0")));
    MainWindow window(dir.services());
    QVERIFY(show_and_activate(window));
    // findChild searches all descendants by object name.
    auto* target = window.findChild<QWidget*>(focus);
    QVERIFY(target != nullptr);
    target->setFocus();
    // Focus may only arrive once the window is active, so this polls. focused_control maps the
    // combo box's inner field to 组合框1.
    QTRY_COMPARE(focused_control(window), focus);

    // The key goes to whatever widget really holds focus, such as the combo box's line edit, so it
    // takes the same path as a typed key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape, modifiers);
    QCOMPARE(window.isVisible(), !closes);
}

void MainWindowTest::tabKey_fromEditBox_visitsControlsInOrder() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links_file(2, "0")));
    MainWindow window(dir.services());
    QVERIFY(show_and_activate(window));
    address_edit(window).setFocus();
    QTRY_COMPARE(focused_control(window), u"编辑框1"_s);

    QStringList visited{focused_control(window)};
    // One Tab per entry of tab_order: the sixteenth press must bring focus back to 编辑框1.
    for (int i = 0; i < tab_order.size(); ++i) {
        // Sent to the current focus widget each time, because focus moves with every press.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focused_control(window);
    }
    // Round the whole chain and back to the edit box.
    QCOMPARE(visited, tab_order + QStringList{u"编辑框1"_s});
}

// The window has no default button: Enter in the edit box starts a new line, and in the selector it
// confirms the typed text; neither presses a button. (Enter on a focused button presses that button:
// keyboard_test.)
void MainWindowTest::enterKey_inEditBoxOrSelector_pressesNoButton() {
    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    QVERIFY(show_and_activate(window));
    // QSignalSpy is a QObject and cannot be copied, so each spy is held by pointer.
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        clicks.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
    }

    address_edit(window).setFocus();
    QTest::keyClicks(&address_edit(window), u"ab"_s);
    QTest::keyClick(&address_edit(window), Qt::Key_Return);
    QTest::keyClicks(&address_edit(window), u"cd"_s);
    QTest::keyClick(&address_edit(window), Qt::Key_Enter, Qt::KeypadModifier);
    // Return and keypad Enter each insert a newline into the plain text edit.
    QCOMPARE(address_edit(window).toPlainText(), u"ab\ncd\n"_s);
    link_selector(window).setFocus();
    // There are no links here, so both keys only confirm the empty field.
    QTest::keyClick(&link_selector(window), Qt::Key_Return);
    QTest::keyClick(&link_selector(window), Qt::Key_Enter, Qt::KeypadModifier);

    for (const auto& spy : clicks) {
        QVERIFY(spy->isEmpty());
    }
    QVERIFY(window.isVisible());
}

// Each row gives a control's object name, its geometry in window coordinates, and its caption. The
// caption is checked only for labels and push buttons.
void MainWindowTest::layout_eachControl_standsAtItsPlace_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");

    // 标签1 spans x 16 to 112, and 工具条_网页 spans 88 to 136, so the two overlap from 88 to 112.
    QTest::newRow("标签1") << u"标签1"_s << QRect(16, 0, 96, 24) << u"被组合链接:"_s;
    QTest::newRow("工具条_网页") << u"工具条_网页"_s << QRect(88, 0, 48, 24) << QString();
    QTest::newRow("编辑框1") << u"编辑框1"_s << QRect(8, 24, 520, 88) << QString();
    QTest::newRow("组合打开按钮") << u"组合打开按钮"_s << QRect(536, 24, 152, 32) << u"组合全屏打开"_s;
    // The arrow of the ranked menu: in the room the window grew by, as high as "组合全屏打开".
    QTest::newRow("组合打开菜单按钮") << u"组合打开菜单按钮"_s << QRect(690, 24, 18, 32) << QString();
    QTest::newRow("组合打开按钮1") << u"组合打开按钮1"_s << QRect(536, 73, 152, 32) << u"默认链接设置"_s;
    QTest::newRow("标签2") << u"标签2"_s << QRect(8, 112, 144, 40) << u"在线影视直达快捷方式:"_s;
    QTest::newRow("标签4") << u"标签4"_s << QRect(392, 112, 88, 40) << u"默认组合链接:"_s;
    QTest::newRow("组合框1") << u"组合框1"_s << QRect(490, 122, 198, 20) << QString();
    QTest::newRow("奇艺按钮1") << u"奇艺按钮1"_s << QRect(8, 160, 128, 40) << u"奇艺视频"_s;
    QTest::newRow("腾讯按钮2") << u"腾讯按钮2"_s << QRect(144, 160, 128, 40) << u"腾讯视频"_s;
    QTest::newRow("优酷按钮3") << u"优酷按钮3"_s << QRect(280, 160, 128, 40) << u"优酷视频"_s;
    QTest::newRow("搜狐按钮4") << u"搜狐按钮4"_s << QRect(416, 160, 128, 40) << u"搜狐视频"_s;
    QTest::newRow("PPTV按钮5") << u"PPTV按钮5"_s << QRect(552, 160, 128, 40) << u"PPTV视频"_s;
    QTest::newRow("芒果按钮6") << u"芒果按钮6"_s << QRect(8, 216, 128, 40) << u"芒果视频"_s;
    QTest::newRow("乐视按钮7") << u"乐视按钮7"_s << QRect(144, 216, 128, 40) << u"乐视视频"_s;
    QTest::newRow("土豆按钮8") << u"土豆按钮8"_s << QRect(280, 216, 128, 40) << u"土豆视频"_s;
    QTest::newRow("M1905按钮9") << u"M1905按钮9"_s << QRect(416, 216, 128, 40) << u"M1905视频"_s;
    QTest::newRow("监控安防按钮10") << u"监控安防按钮10"_s << QRect(552, 216, 128, 40) << u"监控安防"_s;
    // Its first text "透明标签" gives way to the announcement before the window is shown: none here.
    QTest::newRow("透明标签1") << u"透明标签1"_s << QRect(0, 264, 1880, 20) << QString();
}

void MainWindowTest::layout_eachControl_standsAtItsPlace() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);

    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    auto* widget = control<QWidget>(window, name);
    // Direct parenthood makes geometry() window-relative, which the places above assume.
    QCOMPARE(widget->parentWidget(), &window);
    QCOMPARE(widget->geometry(), place);
    // Labels must also be left-aligned, vertically centred and not wrapped. Buttons are checked
    // only for their text, and other widgets only for their place.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QVERIFY(!label->wordWrap());
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(button->text(), caption);
    }
}

void MainWindowTest::window_asMade_hasFixedFrameAndCaption() {
    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    QCOMPARE(window.windowTitle(), u"Lorvane V2020  Quenmoor-作者:Tavrik"_s);
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes make the frame fixed, which fits the missing maximize
    // button.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!window.windowIcon().isNull());

    // Every control lies inside the client area, except the announcement strip, which is wider.
    const QRect client = window.rect();
    const auto* strip = control<QLabel>(window, u"透明标签1"_s);
    // FindDirectChildrenOnly keeps nested parts, such as the toolbar's own button, out of the
    // check.
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != strip) {
            QVERIFY2(client.contains(child->geometry()), qPrintable(child->objectName()));
        }
    }
    // For the strip, only the bottom is checked, since it is meant to reach past the right edge.
    QVERIFY(client.bottom() >= strip->geometry().bottom());

    const QTimer* clock = window.findChild<QTimer*>(u"时钟1"_s);
    QVERIFY(clock != nullptr);
    QCOMPARE(clock->interval(), 20);
    // 时钟1 already runs every 20 ms after construction, before any show; the marquee tests stop it
    // to drive ticks by hand.
    QVERIFY(clock->isActive());

    QVERIFY(address_edit(window).lineWrapMode() == QPlainTextEdit::WidgetWidth);
    QCOMPARE(address_edit(window).verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(link_selector(window).isEditable());
    // The field is editable, but NoInsert keeps typed text from ever becoming an item.
    QCOMPARE(link_selector(window).insertPolicy(), QComboBox::NoInsert);
}

void MainWindowTest::toolbar_asMade_liesAboveLabelAndAsksForTheHistory() {
    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    // The toolbar covers the right end of the label's box.
    QWidget* at_overlap = window.childAt(QPoint(100, 12));
    QVERIFY(at_overlap != nullptr);
    QVERIFY(at_overlap == &history_toolbar(window) || history_toolbar(window).isAncestorOf(at_overlap));

    QCOMPARE(history_toolbar(window).actions().size(), 1);
    QAction* action = history_toolbar(window).actions().first();
    QVERIFY(action->text().isEmpty());
    QVERIFY(action->toolTip().isEmpty());
    // The icon size is 40 by 20, with no text and no tooltip, so only the picture shows.
    QCOMPARE(history_toolbar(window).iconSize(), QSize(40, 20));
    QVERIFY(!action->icon().isNull());
    // A shade darker than the window: 232 on the light palette's grey of 239.
    QCOMPARE(window.palette().color(QPalette::Window).rgb(), qRgb(239, 239, 239));
    QCOMPARE(history_toolbar(window).palette().color(QPalette::Window).rgb(), qRgb(232, 232, 232));

    auto* button = qobject_cast<QToolButton*>(history_toolbar(window).widgetForAction(action));
    QVERIFY(button != nullptr);
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // The picture is shown at its full size, not shrunk to fit the bar: its 18-pixel globe spans
    // 18 rows of the button.
    window.show();
    // Only after exposure does the button get its laid-out geometry and a face worth grabbing.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(history_toolbar(window).rect().contains(button->geometry()));
    const QImage face = button->grab().toImage();
    // Counts the rows of the button's image that hold at least one pixel whose blue exceeds its
    // red by more than 60. The grey of the bar never passes that test.
    int globe_rows = 0;
    for (int y = 0; y < face.height(); ++y) {
        bool blue = false;
        for (int x = 0; x < face.width() && !blue; ++x) {
            const QColor pixel = face.pixelColor(x, y);
            blue = pixel.blue() > pixel.red() + 60;
        }
        globe_rows += blue ? 1 : 0;
    }
    // At least 17 rows, one short of the globe's 18, must be blue; a shrunken picture would cover
    // fewer.
    QVERIFY2(globe_rows >= 17, qPrintable(QString::number(globe_rows)));
    // Its click asks for the history window, and for nothing else.
    QSignalSpy history_requests(&window, &MainWindow::historyRequested);
    QSignalSpy link_manager_requests(&window, &MainWindow::linkManagerRequested);
    // click() emits clicked at once, so both counts can be read straight away.
    button->click();
    QCOMPARE(history_requests.size(), 1);
    QCOMPARE(link_manager_requests.size(), 0);
}

void MainWindowTest::captions_atProgramFont_fitTheirControls() {
    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    QVERIFY(show_and_activate(window));

    // QFontInfo reports the font actually resolved. The checks below therefore measure the
    // WenQuanYi face at 12 pixels, not a fallback.
    const QFontInfo font(window.font());
    QVERIFY2(font.family().contains(u"WenQuanYi"_s), qPrintable(font.family()));
    QCOMPARE(font.pixelSize(), 12);

    for (QLabel* label : window.findChildren<QLabel*>()) {
        const QFontMetrics metrics(label->font());
        // contentsRect leaves out frame and margins, so the caption must fit inside the space the
        // label really paints in.
        int room = label->contentsRect().width();
        if (label->objectName() == u"标签1"_s) {
            room = history_toolbar(window).x() - label->x(); // the toolbar covers the rest
        }
        // A caption fits when its advance is within the room and its line height within the
        // label's height.
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= room, qPrintable(label->objectName()));
        QVERIFY2(metrics.height() <= label->height(), qPrintable(label->objectName()));
    }
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        // The style's own margins around the text included.
        const QSize needed = button->sizeHint();
        QVERIFY2(needed.width() <= button->width() && needed.height() <= button->height(),
                 qPrintable(button->objectName()));
    }
}

void MainWindowTest::selectorHint_withoutLinks_showsGreyHintThatFits() {
    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    QVERIFY(show_and_activate(window));
    QLineEdit* field = link_selector(window).lineEdit();
    // The hint points the user to 组合打开按钮1, whose caption it quotes.
    QCOMPARE(field->placeholderText(), u"请先点击“默认链接设置”添加或导入链接"_s);
    // A hint, never a value.
    QCOMPARE(field->text(), QString());
    QCOMPARE(link_selector(window).count(), 0);
    const QFontMetrics metrics(field->font());
    // On failure, the message shows the hint's width against the field's contents width.
    QVERIFY2(metrics.horizontalAdvance(field->placeholderText()) <= field->contentsRect().width(),
             qPrintable(QString::number(metrics.horizontalAdvance(field->placeholderText())) + u" > "_s +
                        QString::number(field->contentsRect().width())));
}

void MainWindowTest::selectorHint_onceALinkExists_vanishes() {
    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    // The folder starts without a data file, so the window begins without links and shows the
    // hint.
    QVERIFY(!link_selector(window).lineEdit()->placeholderText().isEmpty());
    QVERIFY(dir.write_data_file(links_file(1, "0")));
    // A refresh that finds a link clears the hint.
    window.refresh_link_selector();
    QCOMPARE(link_selector(window).lineEdit()->placeholderText(), QString());

    // A file with links from the start has no hint either, also with nothing selected.
    lorvane::test::DataDir linked;
    // Stored -1 leaves nothing selected. The hint still stays away, so it follows whether links
    // exist, not the selection.
    QVERIFY(linked.write_data_file(links_file(2, "-1")));
    const MainWindow started(linked.services());
    QCOMPARE(link_selector(started).currentIndex(), -1);
    QCOMPARE(link_selector(started).lineEdit()->placeholderText(), QString());
}

// QTEST_MAIN makes the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
