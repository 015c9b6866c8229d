// The main window's other buttons: the ten site shortcuts, each opening its own address and touching
// nothing else, and the two buttons that, wired as the program wires them, run the link manager and
// the history window modally.

#include "data_dir.h"
#include "main_test_support.h"

#include "app/wiring.h"
#include "text/gbk.h"
#include "ui/history/history_window.h"
#include "ui/kit/check_list.h"
#include "ui/kit/look.h"
#include "ui/kit/message_box.h"
#include "ui/kit/services.h"
#include "ui/links/link_manager.h"
#include "ui/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <optional>
#include <string>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using lorvane::gbk;
using lorvane::MainWindow;
using lorvane::MessageBox;
using lorvane::Services;
using lorvane::Text;
using lorvane::test::bytes;
using lorvane::test::control;

namespace {

// The same data file as in the keyboard tests: two links, default selection 0 and one history
// record, in GBK. After each click the file must still match these bytes, and the windows count
// two links and one record from it.
const Text data_file = gbk("[可选组合链接]\r\n甲=http://jx.example/?url=\r\n乙=http://yi.example/?v=\r\n"
                           "[组合框配置]\r\n默认选中项=0\r\n"
                           "[历史记录]\r\n2020年6月17日9时=片名|http://a.example/\r\n");

// The directory's services, with the browser hand-off replaced by the recorder's. Callers declare
// the recorder before the window so that it outlives the window's hand-off.
Services services_for(const lorvane::test::DataDir& dir, lorvane::test::BrowserRecorder& browser) {
    Services services = dir.services();
    services.open_browser = browser.opener();
    return services;
}

// Used as a probe: a click on it that gets through records one opening, so an empty record shows
// that the click was blocked.
QPushButton& first_shortcut(const MainWindow& window) {
    return *control<QPushButton>(window, u"奇艺按钮1"_s);
}

// Whether every control of the main window is switched off (greyed) or every one is on.
bool all_controls_enabled(const MainWindow& window, bool enabled) {
    // Only direct children are checked, and windows among them are skipped, so a modal window that
    // is a child of the main window is left out. With `false`, each remaining control must be
    // disabled.
    const QList<QWidget*> controls = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return std::all_of(controls.begin(), controls.end(), [enabled](const QWidget* control) {
        return control->isWindow() || control->isEnabled() == enabled;
    });
}

} // namespace

class MainButtonsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shortcut_click_opensItsAddressAndNothingElse_data();
    void shortcut_click_opensItsAddressAndNothingElse();
    void historyButton_click_runsHistoryWindowWhileMainWindowIsBlocked();
    void linkManagerButton_click_runsLinkManagerWhileMainWindowIsBlocked();

private:
    std::optional<MessageBox::Recorder> boxes_;
    std::unique_ptr<QTimer> watchdog_;
};

void MainButtonsTest::initTestCase() {
    lorvane::apply_program_look();
}

void MainButtonsTest::init() {
    // A fresh recorder and watchdog for each test function.
    boxes_.emplace();
    watchdog_ = lorvane::test::modal_watchdog();
}

void MainButtonsTest::cleanup() {
    watchdog_.reset();
    boxes_.reset();
}

void MainButtonsTest::shortcut_click_opensItsAddressAndNothingElse_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("address");

    QTest::newRow("奇艺视频") << u"奇艺按钮1"_s << QByteArray("https://www.iqiyi.com/");
    QTest::newRow("腾讯视频") << u"腾讯按钮2"_s << QByteArray("https://v.qq.com/");
    QTest::newRow("优酷视频") << u"优酷按钮3"_s << QByteArray("https://www.youku.com/");
    QTest::newRow("搜狐视频") << u"搜狐按钮4"_s << QByteArray("https://tv.sohu.com/");
    QTest::newRow("PPTV视频") << u"PPTV按钮5"_s << QByteArray("http://www.pptv.com/");
    QTest::newRow("芒果视频") << u"芒果按钮6"_s << QByteArray("https://www.mgtv.com/");
    QTest::newRow("乐视视频") << u"乐视按钮7"_s << QByteArray("http://www.le.com/");
    QTest::newRow("土豆视频") << u"土豆按钮8"_s << QByteArray("https://www.tudou.com/");
    QTest::newRow("M1905视频") << u"M1905按钮9"_s << QByteArray("http://vip.1905.com/play/1295233.shtml");
    // The host of the last address comes from a macro, joined with the scheme and port 442 by
    // string literal concatenation.
    QTest::newRow("监控安防") << u"监控安防按钮10"_s << QByteArray("https://" LORVANE_ANNOUNCEMENT_HOST ":442/");
}

void MainButtonsTest::shortcut_click_opensItsAddressAndNothingElse() {
    QFETCH(QString, button);
    QFETCH(QByteArray, address);

    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(data_file));
    lorvane::test::BrowserRecorder browser;
    const Services services = services_for(dir, browser);
    MainWindow window(services);
    // Wired as the program wires them, so a modal window run by a button would show up in the
    // check at the end.
    lorvane::connect_windows(window, services);
    QVERIFY(lorvane::test::show_and_activate(window));
    // A state that differs from what the file would restore, so that a refill would show.
    auto* edit = control<QPlainTextEdit>(window, u"编辑框1"_s);
    auto* selector = control<QComboBox>(window, u"组合框1"_s);
    edit->setPlainText(u"http://pasted.example/\n第二行"_s);
    // Index 1 first, then typed text: the current text now matches neither item, so a refill of
    // the selector would show in its text, index or count.
    selector->setCurrentIndex(1);
    selector->setEditText(u"typed"_s);

    // Clicked as the window system delivers a click, so a button blocked by a modal window would
    // not take it.
    lorvane::test::click_through_window(*control<QPushButton>(window, button));

    // Exactly one opening, and it is this button's address.
    QCOMPARE(browser.opened(), QByteArrayList{address});
    QCOMPARE(bytes(dir.read_data_file()), bytes(data_file));
    QCOMPARE(edit->toPlainText(), u"http://pasted.example/\n第二行"_s);
    QCOMPARE(selector->currentIndex(), 1);
    QCOMPARE(selector->currentText(), u"typed"_s);
    // Still the file's two links: nothing was added or refilled.
    QCOMPARE(selector->count(), 2);
    QVERIFY(boxes_->boxes().empty());
    // The shortcut left no dialog open.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void MainButtonsTest::historyButton_click_runsHistoryWindowWhileMainWindowIsBlocked() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(data_file));
    lorvane::test::BrowserRecorder browser;
    const Services services = services_for(dir, browser);
    MainWindow window(services);
    lorvane::connect_windows(window, services);
    QVERIFY(lorvane::test::show_and_activate(window));
    auto* toolbar = control<QToolBar>(window, u"工具条_网页"_s);
    // The toolbar's only action is the history's button.
    QCOMPARE(toolbar->actions().size(), 1);
    // The button Qt made for that action is what gets clicked.
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(toolbar->actions().first()));
    QVERIFY(button != nullptr);

    // Every control is enabled before the run, so the check after closing shows that they were
    // restored.
    QVERIFY(all_controls_enabled(window, true));
    bool seen = false;
    bool greyed = false;
    // The history window runs modally inside the click below, which returns only once it closes.
    // The checks therefore wait in a zero-time timer that fires within that run, and `seen` and
    // `greyed` carry the results out.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<lorvane::HistoryWindow*>(QApplication::activeModalWidget()) != nullptr);
        auto* history = qobject_cast<lorvane::HistoryWindow*>(QApplication::activeModalWidget());
        QVERIFY(QTest::qWaitForWindowExposed(history));
        QCOMPARE(history->records().row_count(), 1);
        // The main window takes no click meanwhile: neither a shortcut nor a second history window.
        lorvane::test::click_through_window(first_shortcut(window));
        lorvane::test::click_through_window(*button);
        // The same history window is still on top, and the main window has only one of them, so
        // the second click made none.
        seen =
            QApplication::activeModalWidget() == history && window.findChildren<lorvane::HistoryWindow*>().size() == 1;
        // Shown disabled, not only blocked; the history window itself stays usable.
        greyed = all_controls_enabled(window, false) && history->isEnabled() &&
                 control<QPushButton>(*history, u"使用选中项按钮"_s)->isEnabled();
        // Closing ends the modal run, which lets the button click that started it return.
        history->close();
    });
    lorvane::test::click_through_window(*button);
    // False here means a check in the lambda failed before setting it.
    QTRY_VERIFY(seen);
    QVERIFY(greyed);

    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    // The controls are enabled again once the window has closed.
    QVERIFY(all_controls_enabled(window, true));
    // The probe click made during the run opened nothing.
    QVERIFY(browser.opened().isEmpty());
    // Closed, the main window takes clicks again.
    lorvane::test::click_through_window(first_shortcut(window));
    QCOMPARE(browser.opened(), QByteArrayList{"https://www.iqiyi.com/"});
}

void MainButtonsTest::linkManagerButton_click_runsLinkManagerWhileMainWindowIsBlocked() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(data_file));
    lorvane::test::BrowserRecorder browser;
    const Services services = services_for(dir, browser);
    MainWindow window(services);
    lorvane::connect_windows(window, services);
    QVERIFY(lorvane::test::show_and_activate(window));
    // Wired here to run the link manager modally.
    auto* manager_button = control<QPushButton>(window, u"组合打开按钮1"_s);

    QVERIFY(all_controls_enabled(window, true));
    bool seen = false;
    bool greyed = false;
    // As in the history test, the checks run within the manager's modal run, which the click below
    // starts.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<lorvane::LinkManagerWindow*>(QApplication::activeModalWidget()) != nullptr);
        auto* manager = qobject_cast<lorvane::LinkManagerWindow*>(QApplication::activeModalWidget());
        QVERIFY(QTest::qWaitForWindowExposed(manager));
        // The manager lists the links of the test's own data file.
        QCOMPARE(manager->list_model().row_count(), 2);
        lorvane::test::click_through_window(first_shortcut(window));
        lorvane::test::click_through_window(*manager_button);
        // A second click of the manager's button must not make a second manager; the count of
        // LinkManagerWindow children checks this.
        seen = QApplication::activeModalWidget() == manager &&
               window.findChildren<lorvane::LinkManagerWindow*>().size() == 1;
        greyed = all_controls_enabled(window, false) && manager->isEnabled() &&
                 control<QPushButton>(*manager, u"添加按钮"_s)->isEnabled();
        manager->close();
    });
    lorvane::test::click_through_window(*manager_button);
    QTRY_VERIFY(seen);
    QVERIFY(greyed);

    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(all_controls_enabled(window, true));
    QVERIFY(browser.opened().isEmpty());
    // Once the manager is closed, a click on the probe opens its address again.
    lorvane::test::click_through_window(first_shortcut(window));
    QCOMPARE(browser.opened(), QByteArrayList{"https://www.iqiyi.com/"});
}

QTEST_MAIN(MainButtonsTest)
#include "main_buttons_test.moc"
