// The main window with its fetches in the background, against the local servers: a silent
// announcement server, pages held back until the test lets them go, and closing while a title is
// still on its way.

#include "data_dir.h"
#include "local_servers.h"
#include "main_test_support.h"

#include "store/data_file.h"
#include "store/section_keys.h"
#include "text/gbk.h"
#include "ui/kit/background_fetcher.h"
#include "ui/kit/look.h"
#include "ui/kit/message_box.h"
#include "ui/kit/services.h"
#include "ui/main/main_window.h"
#include "web/web.h"

#include <QFile>
#include <QLabel>
#include <QTest>

#include <optional>
#include <string>

using namespace Qt::Literals::StringLiterals;
using lorvane::BackgroundFetcher;
using lorvane::gbk;
using lorvane::MainWindow;
using lorvane::Services;
using lorvane::Text;
using lorvane::test::address_edit;
using lorvane::test::bytes;
using lorvane::test::combine_button;
using lorvane::test::control;

namespace {

const Text links = gbk("[可选组合链接]\r\n解析=https://parse.example/?v=\r\n[组合框配置]\r\n默认选中项=0\r\n");

const lorvane::testing::LocalServers& servers() {
    return lorvane::testing::local_servers();
}

// A page titled `title` that the server holds back until open_gate(key).
Text gated_page(const std::string& key, const QString& title) {
    const QByteArray body = (u"<title>"_s + title + u"</title>"_s).toUtf8().toPercentEncoding();
    return servers().http("/gate?key=" + key + "&body=" + body.toStdString());
}

void open_gate(const std::string& key) {
    QCOMPARE(lorvane::fetch_page(servers().http("/open?key=" + key)).value, std::string("opened"));
}

// As local_http_settings, with a stall time longer than these tests hold a gate shut, so that a
// held fetch ends only when its gate opens, however slowly the machine runs.
lorvane::HttpSettings patient_settings() {
    lorvane::HttpSettings settings = lorvane::test::local_http_settings();
    settings.stall_timeout_s = 25;
    settings.total_timeout_s = 28;
    return settings;
}

// How many pages the server holds at gate `key` right now: requests that reached it and wait.
int waiting_at(const std::string& key) {
    return std::stoi(lorvane::fetch_page(servers().http("/waiting?key=" + key)).value);
}

// The keys and values of "历史记录", as "key=value", in file order.
QByteArrayList history(const lorvane::DataFile& data) {
    QByteArrayList lines;
    const Text header = lorvane::section_header(lorvane::history_section());
    for (const Text& key : lorvane::list_section_keys(data, header)) {
        lines << bytes(key) + '=' + bytes(data.read_entry(lorvane::history_section(), key));
    }
    return lines;
}

// Services that fetch through `fetcher` and hand the browser's addresses to `browser`, with a clock
// one second further at every reading.
Services background_services(const lorvane::test::DataDir& dir, BackgroundFetcher& fetcher,
                             lorvane::test::BrowserRecorder& browser) {
    Services services = dir.services();
    services.fetch = fetcher.as_fetcher();
    services.open_browser = browser.opener();
    services.clock = [second = lorvane::test::fixed_moment]() mutable { return second++; };
    return services;
}

QByteArray stamp(std::time_t moment) {
    return bytes(lorvane::format_timestamp(moment));
}

} // namespace

class BackgroundFetchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void start_silentAnnouncementServer_windowReadyAtOnce();
    void combine_whileTitlesLoad_windowKeepsWorking_andEachRecordFollowsItsPage();
    void close_withTitlesStillLoading_recordsEmptyTitlesAndLetsGoPromptly();
    void combine_unwritableFile_boxAppearsWhenTheTitleArrives();
    void fetcher_receiverDestroyed_abandonsItsFetchesAndLetsGoOfTheServer();
    void fetcher_manyHeldFetches_allRunAtOnce_andAnotherAskersPageIsNotHeldUp();
    void fetcher_beyondAnAskersShare_waitsForItsOwnEarlierFetchesOnly();

private:
    std::optional<lorvane::test::UtcZone> utc_;
};

void BackgroundFetchTest::initTestCase() {
    lorvane::apply_program_look();
    utc_.emplace();
    servers();
}

void BackgroundFetchTest::start_silentAnnouncementServer_windowReadyAtOnce() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links));
    BackgroundFetcher fetcher(lorvane::test::local_http_settings());
    Services services = dir.services();
    services.fetch = fetcher.as_fetcher();
    services.announcement_endpoint = servers().http("/silent");

    MainWindow window(services);
    // Built while the server has not said a word: the fetch is still under way.
    QCOMPARE(fetcher.pending(), 1);
    QVERIFY(lorvane::test::show_and_activate(window));
    QCOMPARE(control<QLabel>(window, u"透明标签1"_s)->text(), QString());
    QCOMPARE(control<QComboBox>(window, u"组合框1"_s)->currentText(), u"解析"_s);
}

void BackgroundFetchTest::combine_whileTitlesLoad_windowKeepsWorking_andEachRecordFollowsItsPage() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links));
    BackgroundFetcher fetcher(lorvane::test::local_http_settings());
    lorvane::test::BrowserRecorder browser;
    MainWindow window(background_services(dir, fetcher, browser));
    const Text first = gated_page("first", u"第一集"_s);
    const Text second = gated_page("second", u"第二集"_s);

    address_edit(window).setPlainText(lorvane::to_qstring(first));
    combine_button(window).click();
    // The browser has the address and the click has returned; the title is still held back.
    QCOMPARE(browser.opened().size(), 1);
    QCOMPARE(window.pending_openings(), 1);
    QVERIFY(history(dir.data()).isEmpty());

    // Meanwhile the window takes clicks: a shortcut, and a second combine with its own stamp.
    control<QPushButton>(window, u"奇艺按钮1"_s)->click();
    address_edit(window).setPlainText(lorvane::to_qstring(second));
    combine_button(window).click();
    QCOMPARE(browser.opened(), (QByteArrayList{"https://parse.example/?v=" + bytes(first), "https://www.iqiyi.com/",
                                               "https://parse.example/?v=" + bytes(second)}));
    QCOMPARE(window.pending_openings(), 2);

    // The second page answers first: each record keeps the stamp of its own click.
    open_gate("second");
    QTRY_COMPARE(window.pending_openings(), 1);
    QCOMPARE(history(dir.data()),
             QByteArrayList{stamp(lorvane::test::fixed_moment + 1) + '=' + bytes(gbk("第二集")) + '|' + bytes(second)});
    open_gate("first");
    QTRY_COMPARE(window.pending_openings(), 0);
    QCOMPARE(history(dir.data()),
             (QByteArrayList{stamp(lorvane::test::fixed_moment + 1) + '=' + bytes(gbk("第二集")) + '|' + bytes(second),
                             stamp(lorvane::test::fixed_moment) + '=' + bytes(gbk("第一集")) + '|' + bytes(first)}));
}

void BackgroundFetchTest::close_withTitlesStillLoading_recordsEmptyTitlesAndLetsGoPromptly() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links));
    std::optional<BackgroundFetcher> fetcher(std::in_place, lorvane::test::local_http_settings());
    lorvane::test::BrowserRecorder browser;
    {
        MainWindow window(background_services(dir, *fetcher, browser));
        const Text held = gated_page("never", u"不会到达"_s);
        address_edit(window).setPlainText(lorvane::to_qstring(held));
        combine_button(window).click();
        QCOMPARE(window.pending_openings(), 1);
        QTRY_COMPARE(waiting_at("never"), 1);

        QVERIFY(window.close());
        // Recorded at the close, with an empty title: the opening is never lost.
        QCOMPARE(window.pending_openings(), 0);
        QCOMPARE(history(dir.data()), QByteArrayList{stamp(lorvane::test::fixed_moment) + "=|" + bytes(held)});
    }
    // The program ends with the window and the fetcher: the held fetch is abandoned, not waited for,
    // and the server sees the connection closed while it still holds the page.
    fetcher.reset();
    QTRY_COMPARE(waiting_at("never"), 0);
    QCOMPARE(history(dir.data()).size(), 1);
}

void BackgroundFetchTest::combine_unwritableFile_boxAppearsWhenTheTitleArrives() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links));
    QVERIFY(QFile::setPermissions(dir.data_file(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    BackgroundFetcher fetcher(lorvane::test::local_http_settings());
    lorvane::test::BrowserRecorder browser;
    lorvane::MessageBox::Recorder boxes;
    MainWindow window(background_services(dir, fetcher, browser));
    const Text page = gated_page("unwritable", u"标题"_s);

    address_edit(window).setPlainText(lorvane::to_qstring(page));
    combine_button(window).click();
    QCOMPARE(browser.opened().size(), 1);
    QVERIFY(boxes.boxes().empty());

    lorvane::MessageBox::setNextAnswer(lorvane::MessageBox::Ok);
    open_gate("unwritable");
    QTRY_COMPARE(boxes.boxes().size(), std::size_t{1});
    QCOMPARE(lorvane::to_qstring(boxes.boxes().front().text), u"浏览记录保存失败,请检查Data文件夹是否可写!"_s);
    QCOMPARE(window.pending_openings(), 0);
}

// A window closed while its fetches wait (a link manager checking links) must not keep them: the
// fetch held by the server and the one waiting behind it are abandoned with their receiver, the
// server is let go of, and the next receiver's fetch runs.
void BackgroundFetchTest::fetcher_receiverDestroyed_abandonsItsFetchesAndLetsGoOfTheServer() {
    BackgroundFetcher fetcher(patient_settings(), 1);
    bool held_answered = false;
    {
        QObject gone;
        for (int i = 0; i < 2; ++i) {
            fetcher.fetch(gated_page("abandoned", u"不会到达"_s), gone,
                          [&](const lorvane::HttpResponse&) { held_answered = true; });
        }
        QTRY_COMPARE(waiting_at("abandoned"), 1);
        QCOMPARE(fetcher.pending(), 2);
    }
    QCOMPARE(fetcher.pending(), 0);
    QTRY_COMPARE(waiting_at("abandoned"), 0);

    QObject asking;
    std::string body;
    fetcher.fetch(servers().http("/page?body=next"), asking,
                  [&](const lorvane::HttpResponse& answer) { body = answer.body.value; });
    QTRY_COMPARE(body, std::string("next"));
    QVERIFY(!held_answered);
}

// Checking links whose servers keep silent must not hold up the other checks or a page another window
// asks for: every one of many fetches held by the server is under way at the same time, and a page
// asked for meanwhile answers while they all still wait.
void BackgroundFetchTest::fetcher_manyHeldFetches_allRunAtOnce_andAnotherAskersPageIsNotHeldUp() {
    constexpr int held = 40;
    BackgroundFetcher fetcher(patient_settings());
    QObject checks;
    int answered = 0;
    for (int i = 0; i < held; ++i) {
        fetcher.fetch(gated_page("many", u"检测"_s), checks, [&answered](const lorvane::HttpResponse&) { ++answered; });
    }
    QTRY_COMPARE(waiting_at("many"), held);

    QObject window;
    std::string title_page;
    fetcher.fetch(servers().http("/page?body=title"), window,
                  [&title_page](const lorvane::HttpResponse& answer) { title_page = answer.body.value; });
    QTRY_COMPARE(title_page, std::string("title"));
    QCOMPARE(answered, 0);
    QCOMPARE(fetcher.pending(), held);

    open_gate("many");
    QTRY_COMPARE(answered, held);
    QCOMPARE(fetcher.pending(), 0);
}

// Fetches beyond an asker's share wait for that asker's own earlier fetches, and start as those end;
// another asker's fetch does not wait for them.
void BackgroundFetchTest::fetcher_beyondAnAskersShare_waitsForItsOwnEarlierFetchesOnly() {
    BackgroundFetcher fetcher(patient_settings(), 2);
    QObject checks;
    QStringList bodies;
    for (const char* key : {"share-a", "share-b", "share-c"}) {
        fetcher.fetch(
            gated_page(key, QString::fromLatin1(key)), checks,
            [&bodies](const lorvane::HttpResponse& answer) { bodies << QString::fromStdString(answer.body.value); });
    }
    QTRY_COMPARE(waiting_at("share-a") + waiting_at("share-b"), 2);
    QCOMPARE(waiting_at("share-c"), 0);

    QObject window;
    std::string other;
    fetcher.fetch(servers().http("/page?body=other"), window,
                  [&other](const lorvane::HttpResponse& answer) { other = answer.body.value; });
    QTRY_COMPARE(other, std::string("other"));
    QCOMPARE(waiting_at("share-c"), 0);

    open_gate("share-b");
    QTRY_COMPARE(waiting_at("share-c"), 1);
    QCOMPARE(bodies, QStringList{u"<title>share-b</title>"_s});
    open_gate("share-a");
    open_gate("share-c");
    QTRY_COMPARE(bodies.size(), 3);
    QCOMPARE(fetcher.pending(), 0);
}

QTEST_MAIN(BackgroundFetchTest)
#include "background_fetch_test.moc"
