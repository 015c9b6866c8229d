// The program's windows without a mouse: Enter on a focused button presses it in each window, Ctrl+Enter
// in 编辑框1 combines, Ctrl+H asks for the history from anywhere in the main window, whose toolbar
// button closes the tab order, and Shift+F10 opens the link list's context menu.

#include "data_dir.h"
#include "main_test_support.h"
#include "window_driving.h"

#include "app/wiring.h"
#include "text/gbk.h"
#include "ui/history/history_window.h"
#include "ui/kit/look.h"
#include "ui/kit/message_box.h"
#include "ui/links/link_manager.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using lorvane::gbk;
using lorvane::MainWindow;
using lorvane::MessageBox;
using lorvane::Services;
using lorvane::Text;
using lorvane::test::address_edit;
using lorvane::test::box_texts;
using lorvane::test::bytes;
using lorvane::test::control;
using lorvane::test::history_toolbar;
using lorvane::test::show_and_activate;

namespace {

// The data file the windows read, as GBK bytes: two links under [可选组合链接], default selection 0, and
// one record under [历史记录]. Tests compare the file's bytes with these afterwards to show that a key
// press wrote nothing, and they count two links and one history row from it.
const Text data_file = gbk("[可选组合链接]\r\n甲=http://jx.example/?url=\r\n乙=http://yi.example/?v=\r\n"
                           "[组合框配置]\r\n默认选中项=0\r\n"
                           "[历史记录]\r\n2020年6月17日9时=片名|http://a.example/\r\n");
// Put into 编辑框1 before each main-window test; each press that should leave the address box alone
// is checked to leave exactly this text.
const QString pasted = u"https://v.example/a.html"_s;
// What combining gives here: default selection 0 picks 甲, whose value with `pasted` appended is
// exactly this string, the one address the browser should receive.
const QByteArray combined = "http://jx.example/?url=https://v.example/a.html";

// The control the keyboard is at for this name: the toolbar's only button for the toolbar.
QWidget& keyboard_target(const MainWindow& window, const QString& name) {
    // The toolbar is not itself a button, so the keyboard target is the widget Qt made for its
    // first action, the one that focus and key presses reach.
    if (name == u"工具条_网页"_s) {
        QToolBar& toolbar = history_toolbar(window);
        return *toolbar.widgetForAction(toolbar.actions().constFirst());
    }
    // Any other name is looked up by object name among the window's controls.
    return *control<QWidget>(window, name);
}

// A main window over the test's data file, its browser recorded, the address pasted, not wired to the
// dialogs: a request for one only raises the window's signal.
struct MainWindowUnderTest {
    // Declared before `window`, the data directory and the recorder are destroyed after it, so the
    // recorder outlives the window that holds its hand-off.
    lorvane::test::DataDir dir;
    lorvane::test::BrowserRecorder browser;
    std::unique_ptr<MainWindow> window;
    // The spies are declared after the window, so they are destroyed before it.
    std::unique_ptr<QSignalSpy> history_requests;
    std::unique_ptr<QSignalSpy> manager_requests;

    // Returns false instead of using QVERIFY, because a failing QVERIFY returns from its function
    // with no value; the caller wraps make() in QVERIFY. The spies exist before the window is
    // shown, so a request raised while showing would also be counted.
    bool make() {
        if (!dir.write_data_file(data_file)) {
            return false;
        }
        Services services = dir.services();
        // Openings go to the recorder rather than the desktop, so tests can compare the addresses
        // handed over.
        services.open_browser = browser.opener();
        window = std::make_unique<MainWindow>(services);
        address_edit(*window).setPlainText(pasted);
        history_requests = std::make_unique<QSignalSpy>(window.get(), &MainWindow::historyRequested);
        manager_requests = std::make_unique<QSignalSpy>(window.get(), &MainWindow::linkManagerRequested);
        return show_and_activate(*window);
    }
};

// The link manager over the test's data file, shown.
struct ManagerUnderTest {
    lorvane::test::DataDir dir;
    // Declared before `manager`, the main window is destroyed after it. The manager is built over
    // it, but it is never shown.
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<lorvane::LinkManagerWindow> manager;

    bool make() {
        if (!dir.write_data_file(data_file)) {
            return false;
        }
        main = std::make_unique<MainWindow>(dir.services());
        // Both windows get services of the same directory, so both read the one data file.
        manager = std::make_unique<lorvane::LinkManagerWindow>(dir.services(), *main);
        return show_and_activate(*manager);
    }
};

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // Applied once, before any test function, so the windows have the look they have in the
    // program.
    void initTestCase() { lorvane::apply_program_look(); }
    void init();
    void cleanup();

    void enterOnAFocusedButton_pressesIt_data();
    void enterOnAFocusedButton_pressesIt();
    void ctrlEnter_inTheEditBox_combines_data();
    void ctrlEnter_inTheEditBox_combines();
    void ctrlH_fromAnyControl_asksForTheHistory_data();
    void ctrlH_fromAnyControl_asksForTheHistory();
    void ctrlH_wired_runsTheHistoryWindow();
    void historyButton_lastInTabOrder_spacePressesIt();
    void enterOnALinkManagerButton_pressesIt();
    void enterOnAHistoryButton_pressesIt();
    void shiftF10_onTheLinkList_opensItsContextMenu();

private:
    // Optional so that init() can make a fresh recorder for each test function and cleanup() can
    // drop it; box checks then see only the boxes of the function that is running.
    std::optional<MessageBox::Recorder> boxes_;
    // Closes any modal window that a failing check left open, so a failure ends the function
    // instead of hanging it.
    std::unique_ptr<QTimer> watchdog_;
};

void KeyboardTest::init() {
    boxes_.emplace();
    watchdog_ = lorvane::test::modal_watchdog();
}

void KeyboardTest::cleanup() {
    // Both are dropped after each function, and the next init() makes new ones.
    watchdog_.reset();
    boxes_.reset();
}

void KeyboardTest::enterOnAFocusedButton_pressesIt_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QByteArrayList>("opened"); // what reached the browser
    QTest::addColumn<int>("history_requests");
    QTest::addColumn<int>("manager_requests");

    const Qt::KeyboardModifiers none;
    // Return is sent bare, and Enter with the keypad flag it carries when it comes from the
    // keypad, so both Enter keys are tried.
    const Qt::KeyboardModifiers keypad(Qt::KeypadModifier);
    // The combine button opens `combined` and raises neither request. 组合打开按钮1 only asks for the
    // link manager, once. The toolbar button only asks for the history, once.
    QTest::newRow("组合全屏打开, Return")
        << u"组合打开按钮"_s << int(Qt::Key_Return) << none << QByteArrayList{combined} << 0 << 0;
    QTest::newRow("默认链接设置, keypad Enter")
        << u"组合打开按钮1"_s << int(Qt::Key_Enter) << keypad << QByteArrayList{} << 0 << 1;
    QTest::newRow("奇艺视频, Return") << u"奇艺按钮1"_s << int(Qt::Key_Return) << none
                                      << QByteArrayList{"https://www.iqiyi.com/"} << 0 << 0;
    QTest::newRow("M1905视频, keypad Enter") << u"M1905按钮9"_s << int(Qt::Key_Enter) << keypad
                                             << QByteArrayList{"http://vip.1905.com/play/1295233.shtml"} << 0 << 0;
    QTest::newRow("history button, Return")
        << u"工具条_网页"_s << int(Qt::Key_Return) << none << QByteArrayList{} << 1 << 0;
}

void KeyboardTest::enterOnAFocusedButton_pressesIt() {
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QByteArrayList, opened);
    QFETCH(int, history_requests);
    QFETCH(int, manager_requests);

    MainWindowUnderTest under_test;
    QVERIFY(under_test.make());
    QWidget& target = keyboard_target(*under_test.window, control);
    target.setFocus();
    // Waits until the target really holds focus, since what is under test is a focused button.
    QTRY_COMPARE(QApplication::focusWidget(), &target);

    QTest::keyClick(&target, Qt::Key(key), modifiers);
    QCOMPARE(under_test.browser.opened(), opened);
    QCOMPARE(under_test.history_requests->size(), history_requests);
    QCOMPARE(under_test.manager_requests->size(), manager_requests);
    // None of these presses raises a message box.
    QVERIFY(boxes_->boxes().empty());
    // No button press changes the address box.
    QCOMPARE(address_edit(*under_test.window).toPlainText(), pasted);
}

void KeyboardTest::ctrlEnter_inTheEditBox_combines_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("combines");

    const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
    QTest::newRow("Ctrl+Return") << u"编辑框1"_s << int(Qt::Key_Return) << ctrl << true;
    // Ctrl+keypad Enter carries both flags, as the key arrives with them from the keypad.
    QTest::newRow("Ctrl+keypad Enter") << u"编辑框1"_s << int(Qt::Key_Enter)
                                       << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier) << true;
    // Enter alone starts a new line, as ever.
    QTest::newRow("Return") << u"编辑框1"_s << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false;
    // The same keys in the selector do nothing, because the combination belongs to the edit box
    // alone.
    QTest::newRow("Ctrl+Return in the selector") << u"组合框1"_s << int(Qt::Key_Return) << ctrl << false;
}

void KeyboardTest::ctrlEnter_inTheEditBox_combines() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, combines);

    MainWindowUnderTest under_test;
    QVERIFY(under_test.make());
    QWidget& target = keyboard_target(*under_test.window, focus);
    target.setFocus();
    // The key goes to whatever widget holds focus, as a real key press would. For the editable
    // 组合框1 that may be a child of it rather than the combo box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);

    QCOMPARE(under_test.browser.opened(), combines ? QByteArrayList{combined} : QByteArrayList{});
    // Combined as the button does: the opening is in the history, the pasted text as it was.
    const Text records = under_test.dir.data().read_entry(lorvane::history_section(), gbk("2020年6月17日9时5分3秒"));
    QCOMPARE(records.empty(), !combines);
    // The address is checked only when combining, because a bare Return adds a new line to the
    // edit box, so its text is then no longer `pasted`.
    if (combines) {
        QCOMPARE(address_edit(*under_test.window).toPlainText(), pasted);
    }
    QVERIFY(boxes_->boxes().empty());
}

void KeyboardTest::ctrlH_fromAnyControl_asksForTheHistory_data() {
    QTest::addColumn<QString>("focus");
    // One row per control, the toolbar included, so the shortcut is shown to work from each kind
    // of control in the window. Row names are the UTF-8 bytes of the names.
    for (const QString& name : {u"编辑框1"_s, u"组合打开按钮"_s, u"组合框1"_s, u"芒果按钮6"_s, u"工具条_网页"_s}) {
        QTest::newRow(name.toUtf8().constData()) << name;
    }
}

void KeyboardTest::ctrlH_fromAnyControl_asksForTheHistory() {
    QFETCH(QString, focus);

    MainWindowUnderTest under_test;
    QVERIFY(under_test.make());
    QWidget& target = keyboard_target(*under_test.window, focus);
    target.setFocus();
    // Focus may settle on a child of the target, such as the line edit of the editable selector,
    // so either counts.
    QTRY_COMPARE(QApplication::focusWidget() == &target || target.isAncestorOf(QApplication::focusWidget()), true);

    // Sent to the focus widget so that Qt resolves the shortcut from there, as it would for a key
    // from the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
    // Only the request signal is raised, because this window is not wired to the dialogs.
    QCOMPARE(under_test.history_requests->size(), 1);
    QCOMPARE(under_test.manager_requests->size(), 0);
    QVERIFY(under_test.browser.opened().isEmpty());
    QCOMPARE(address_edit(*under_test.window).toPlainText(), pasted);
}

void KeyboardTest::ctrlH_wired_runsTheHistoryWindow() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(data_file));
    const Services services = dir.services();
    MainWindow window(services);
    // Wired as the program wires them, so historyRequested runs the history window modally instead
    // of only raising the signal.
    lorvane::connect_windows(window, services);
    QVERIFY(show_and_activate(window));
    address_edit(window).setFocus();

    // Stays -1 until the timer's lambda reads the row count, so the later QTRY_COMPARE cannot pass
    // before the window was seen.
    int listed = -1;
    // The history window runs modally inside keyClick, and keyClick returns only after it closes.
    // The checks are therefore queued in a zero-time timer that fires within the modal run. A
    // failed check there returns only from the lambda, and the watchdog then closes the window.
    QTimer::singleShot(0, [&listed] {
        QTRY_VERIFY(qobject_cast<lorvane::HistoryWindow*>(QApplication::activeModalWidget()) != nullptr);
        auto* history = qobject_cast<lorvane::HistoryWindow*>(QApplication::activeModalWidget());
        listed = history->records().row_count();
        // Closing ends the modal run, which lets keyClick return.
        history->close();
    });
    QTest::keyClick(&address_edit(window), Qt::Key_H, Qt::ControlModifier);
    // One row, the data file's single history record.
    QTRY_COMPARE(listed, 1);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
}

void KeyboardTest::historyButton_lastInTabOrder_spacePressesIt() {
    MainWindowUnderTest under_test;
    QVERIFY(under_test.make());
    // The tenth site shortcut. Tab from it reaches the toolbar button, which ends the tab order.
    QWidget& last_shortcut = *control<QWidget>(*under_test.window, u"监控安防按钮10"_s);
    last_shortcut.setFocus();
    QTest::keyClick(&last_shortcut, Qt::Key_Tab);
    QWidget& history_button = keyboard_target(*under_test.window, u"工具条_网页"_s);
    QCOMPARE(QApplication::focusWidget(), &history_button);

    // Space presses a focused button, so it raises the history request once.
    QTest::keyClick(&history_button, Qt::Key_Space);
    QCOMPARE(under_test.history_requests->size(), 1);
    // Tab goes on round to the edit box.
    QTest::keyClick(&history_button, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &address_edit(*under_test.window));
}

// 全部清空 asks first: Enter presses it, and the box's Cancel leaves every link.
void KeyboardTest::enterOnALinkManagerButton_pressesIt() {
    ManagerUnderTest under_test;
    QVERIFY(under_test.make());
    auto* clear_all = control<QPushButton>(*under_test.manager, u"全部清空按钮"_s);
    QSignalSpy clicks(clear_all, &QPushButton::clicked);
    clear_all->setFocus();

    // The answer is set before the press, because the confirmation box is asked during it. Cancel
    // means nothing is cleared.
    MessageBox::setNextAnswer(MessageBox::Cancel);
    QTest::keyClick(clear_all, Qt::Key_Return);
    QCOMPARE(clicks.size(), 1);
    // The count in the box's text comes from the file's two links.
    QCOMPARE(box_texts(*boxes_), QStringList{u"该操作将清空所有选项(共 2 条链接),你确定这么做吗?"_s});
    // The file is byte for byte as written and the list still has two rows, so Cancel cleared
    // nothing.
    QCOMPARE(bytes(under_test.dir.read_data_file()), bytes(data_file));
    QCOMPARE(under_test.manager->list_model().row_count(), 2);
}

void KeyboardTest::enterOnAHistoryButton_pressesIt() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(data_file));
    MainWindow main(dir.services());
    // Built over a main window that is never shown; its addressChosen signal is spied directly.
    lorvane::HistoryWindow history(dir.services(), main);
    QSignalSpy chosen(&history, &lorvane::HistoryWindow::addressChosen);
    QVERIFY(show_and_activate(history));
    // Row 0 is the file's only record; the use button acts on the selected row.
    control<QTableView>(history, u"历史记录超级列表框"_s)->selectRow(0);
    auto* use = control<QPushButton>(history, u"使用选中项按钮"_s);
    use->setFocus();

    QTest::keyClick(use, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(chosen.size(), 1);
    // The chosen address is the part of the record after the bar, without the title before it.
    QCOMPARE(chosen.constFirst().constFirst().toString(), u"http://a.example/"_s);
    // Choosing closes the window; QTRY waits in case the hiding comes through the event loop.
    QTRY_VERIFY(!history.isVisible());
    QVERIFY(boxes_->boxes().empty());
}

// As the Menu key does on a desktop: the list's own menu, for its selected rows.
void KeyboardTest::shiftF10_onTheLinkList_opensItsContextMenu() {
    ManagerUnderTest under_test;
    QVERIFY(under_test.make());
    auto* list = control<QTableView>(*under_test.manager, u"超级列表框1"_s);
    // Row 1, the second link, is selected so that the menu has selected rows to act on.
    list->selectRow(1);
    list->setFocus();

    // The six entries the list's menu is expected to offer, in this order.
    QCOMPARE(
        lorvane::test::menu_on_shift_f10(*list),
        (QStringList{u"检测选中链接"_s, u"检测全部链接"_s, u"导入链接..."_s, u"导出链接..."_s, u"订阅管理..."_s, u"按检测结果排序"_s}));
    QVERIFY(boxes_->boxes().empty());
    // Opening the menu writes nothing to the data file.
    QCOMPARE(bytes(under_test.dir.read_data_file()), bytes(data_file));
}

// QTEST_MAIN creates the QApplication and runs each private slot as a test. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
