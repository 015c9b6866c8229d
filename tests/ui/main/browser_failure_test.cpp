// A browser that cannot be started: the main window's combine and its ten shortcuts tell so in a box,
// once the hand-off has said so, and the combined opening is recorded all the same. With a hand-off of
// the test's own that fails, and with the program's own, pointed at an xdg-open that fails or at none.

#include "data_dir.h"
#include "main_test_support.h"

#include "store/data_file.h"
#include "store/section_keys.h"
#include "text/gbk.h"
#include "ui/kit/browser_hand_off.h"
#include "ui/kit/look.h"
#include "ui/kit/message_box.h"
#include "ui/kit/services.h"
#include "ui/main/main_window.h"
#include "ui/main/site_shortcuts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <optional>
#include <string>

using namespace Qt::Literals::StringLiterals;
using lorvane::gbk;
using lorvane::MainWindow;
using lorvane::MessageBox;
using lorvane::Services;
using lorvane::Text;
using lorvane::test::address_edit;
using lorvane::test::box_texts;
using lorvane::test::control;

namespace {

const Text links_file = gbk("[可选组合链接]\r\n甲=http://jx.example/?url=\r\n[组合框配置]\r\n默认选中项=0\r\n");
const QString cannot_open = u"无法打开浏览器,请检查系统的默认浏览器设置!"_s;
constexpr int process_patience_ms = 30000; // a loaded machine may take its time to start a script

// The history's keys, read back through the store.
int history_records(const lorvane::DataFile& data) {
    return static_cast<int>(
        lorvane::list_section_keys(data, lorvane::section_header(lorvane::history_section())).size());
}

#ifndef _WIN32
// PATH names only a folder of the test's own while this lives, with an xdg-open of the given
// body in it, or none when the body is empty.
class OpenerOnPath {
public:
    explicit OpenerOnPath(const QByteArray& body) {
        if (const char* path = std::getenv("PATH")) {
            saved_ = path;
        }
        if (!body.isEmpty()) {
            QFile opener(folder_.filePath(u"xdg-open"_s));
            opener.open(QIODevice::WriteOnly);
            opener.write("#!/bin/sh\n" + body + "\n");
            opener.close();
            opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        setenv("PATH", QFile::encodeName(folder_.path()).constData(), 1);
    }
    ~OpenerOnPath() {
        if (saved_) {
            setenv("PATH", saved_->c_str(), 1);
        } else {
            unsetenv("PATH");
        }
    }
    OpenerOnPath(const OpenerOnPath&) = delete;
    OpenerOnPath& operator=(const OpenerOnPath&) = delete;

    QString marker() const { return folder_.filePath(u"ran"_s); }

private:
    QTemporaryDir folder_;
    std::optional<std::string> saved_;
};
#endif

} // namespace

class BrowserFailureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { lorvane::apply_program_look(); }
    void init() { boxes_.emplace(); }
    void cleanup() { boxes_.reset(); }

    void failingHandOff_combineOrShortcut_tellsAfterwardsAndStillRecords_data();
    void failingHandOff_combineOrShortcut_tellsAfterwardsAndStillRecords();
    void workingHandOff_tellsNothing();
    // The program's own hand-off through xdg-open; Windows hands over through ShellExecuteW, which
    // under a test would start whatever browser the machine has.
#ifndef _WIN32
    void desktopBrowser_failingOrMissingOpener_tells_data();
    void desktopBrowser_failingOrMissingOpener_tells();
    void desktopBrowser_openerThatWorks_tellsNothing();
#endif

private:
    std::optional<MessageBox::Recorder> boxes_;
};

void BrowserFailureTest::failingHandOff_combineOrShortcut_tellsAfterwardsAndStillRecords_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("records"); // history records written by the click

    QTest::newRow("组合全屏打开") << u"组合打开按钮"_s << 1;
    for (const lorvane::SiteShortcut& shortcut : lorvane::site_shortcuts()) {
        QTest::newRow(shortcut.caption.toUtf8().constData()) << shortcut.name.toString() << 0;
    }
}

void BrowserFailureTest::failingHandOff_combineOrShortcut_tellsAfterwardsAndStillRecords() {
    QFETCH(QString, button);
    QFETCH(int, records);

    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links_file));
    lorvane::test::BrowserRecorder browser;
    browser.fail_from_now_on();
    Services services = dir.services();
    services.open_browser = browser.opener();
    MainWindow window(services);
    address_edit(window).setPlainText(u"https://v.example/page.html"_s);

    MessageBox::setNextAnswer(MessageBox::Ok);
    control<QPushButton>(window, button)->click();
    QCOMPARE(browser.opened().size(), 1);
    // Not in the middle of the click's own handler: from the event loop, after it.
    QVERIFY(boxes_->boxes().empty());
    QTRY_COMPARE(box_texts(*boxes_), QStringList{cannot_open});
    QCOMPARE(boxes_->boxes().front().kind, MessageBox::Kind::information);
    // The user asked for the opening: it is in the history all the same.
    QCOMPARE(history_records(dir.data()), records);
}

void BrowserFailureTest::workingHandOff_tellsNothing() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links_file));
    lorvane::test::BrowserRecorder browser;
    Services services = dir.services();
    services.open_browser = browser.opener();
    MainWindow window(services);
    address_edit(window).setPlainText(u"https://v.example/page.html"_s);

    control<QPushButton>(window, u"组合打开按钮"_s)->click();
    control<QPushButton>(window, u"奇艺按钮1"_s)->click();
    QCoreApplication::processEvents();
    QCOMPARE(browser.opened().size(), 2);
    QVERIFY(boxes_->boxes().empty());
    QCOMPARE(history_records(dir.data()), 1);
}

#ifndef _WIN32
void BrowserFailureTest::desktopBrowser_failingOrMissingOpener_tells_data() {
    QTest::addColumn<QByteArray>("opener"); // the script's body; empty: none on PATH
    QTest::addColumn<QString>("button");

    QTest::newRow("no xdg-open, combine") << QByteArray() << u"组合打开按钮"_s;
    QTest::newRow("no xdg-open, shortcut") << QByteArray() << u"腾讯按钮2"_s;
    // xdg-open's status when it finds no browser.
    QTest::newRow("failing xdg-open, combine") << QByteArray("exit 3") << u"组合打开按钮"_s;
    QTest::newRow("failing xdg-open, shortcut") << QByteArray("exit 4") << u"监控安防按钮10"_s;
}

void BrowserFailureTest::desktopBrowser_failingOrMissingOpener_tells() {
    QFETCH(QByteArray, opener);
    QFETCH(QString, button);

    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links_file));
    Services services = dir.services();
    services.open_browser = lorvane::desktop_browser();
    MainWindow window(services);
    address_edit(window).setPlainText(u"https://v.example/page.html"_s);
    const OpenerOnPath path(opener);

    MessageBox::setNextAnswer(MessageBox::Ok);
    control<QPushButton>(window, button)->click();
    QTRY_COMPARE_WITH_TIMEOUT(box_texts(*boxes_), QStringList{cannot_open}, process_patience_ms);
    QCOMPARE(history_records(dir.data()), button == u"组合打开按钮"_s ? 1 : 0);
}

// The opener marks that it ran and ends with 0: once the window has stopped watching, no box came.
void BrowserFailureTest::desktopBrowser_openerThatWorks_tellsNothing() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links_file));
    Services services = dir.services();
    services.open_browser = lorvane::desktop_browser();
    MainWindow window(services);
    // Shell built-ins only: PATH holds nothing else.
    const OpenerOnPath path(": > \"${0%/*}/ran\"; exit 0");

    control<QPushButton>(window, u"奇艺按钮1"_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path.marker()), process_patience_ms);
    QTRY_VERIFY_WITH_TIMEOUT(window.findChildren<QSocketNotifier*>().isEmpty(), process_patience_ms);
    QCoreApplication::processEvents();
    QVERIFY(boxes_->boxes().empty());
}
#endif

QTEST_MAIN(BrowserFailureTest)
#include "browser_failure_test.moc"
