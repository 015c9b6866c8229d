// The announcement strip: its text fetched over HTTPS from a local server when the window is made,
// the program's own endpoint in the real services, and the scroll rule driven tick by tick.

#include "data_dir.h"
#include "local_servers.h"
#include "main_test_support.h"

#include "ui/kit/background_fetcher.h"
#include "ui/kit/look.h"
#include "ui/kit/services.h"
#include "ui/main/main_window.h"

#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <optional>
#include <string>

using namespace Qt::Literals::StringLiterals;
using lorvane::MainWindow;
using lorvane::Services;
using lorvane::Text;
using lorvane::test::control;

namespace {

constexpr QRect strip_place{0, 264, 1880, 20};
constexpr int strip_width = 1880;

const lorvane::testing::LocalServers& servers() {
    return lorvane::testing::local_servers();
}

// An address on the local HTTPS server that answers with exactly these bytes.
Text served_over_https(const QByteArray& body) {
    return servers().https("/page?body=" + body.toPercentEncoding().toStdString());
}

// Services whose announcement is fetched from `endpoint` over the local servers, in the background
// as the program fetches it.
Services announcing_from(const lorvane::test::DataDir& dir, lorvane::BackgroundFetcher& fetcher, const Text& endpoint) {
    Services services = dir.services();
    services.fetch = fetcher.as_fetcher();
    services.announcement_endpoint = endpoint;
    return services;
}

// Services whose every fetch answers at once with `body`, successfully.
Services announcing(const lorvane::test::DataDir& dir, const QByteArray& body) {
    Services services = dir.services();
    services.fetch =
        lorvane::test::answering([body](const Text&) { return lorvane::test::ok_answer(body.toStdString()); });
    return services;
}

QLabel& strip(const MainWindow& window) {
    return *control<QLabel>(window, u"透明标签1"_s);
}

// 时钟1 stopped, so that only the ticks a test drives count.
void stop_timer(const MainWindow& window) {
    control<QTimer>(window, u"时钟1"_s)->stop();
}

// Ticks of 时钟1, driven directly.
void tick(MainWindow& window, int times) {
    for (int i = 0; i < times; ++i) {
        window.move_marquee();
    }
}

bool dark(QRgb pixel) {
    return qGray(pixel) < 96;
}

} // namespace

class MarqueeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void start_serverAnswer_showsItsTextInTheStrip_data();
    void start_serverAnswer_showsItsTextInTheStrip();
    void start_realServices_fetchTheProgramsOwnEndpoint();
    void timer_running_movesTheStripLeft();
    void tick_atMinusWidth_resetsToTheOuterWidth();
    void tick_afterResize_resetsToTheNewOuterWidth();
    void tick_acrossTheWindow_leavesNoTrail();

private:
    // An announcement server that refuses the connection.
    std::optional<lorvane::test::RefusingPort> refusing_;
};

void MarqueeTest::initTestCase() {
    lorvane::apply_program_look();
    refusing_.emplace();
}

void MarqueeTest::cleanupTestCase() {
    refusing_.reset();
}

void MarqueeTest::start_serverAnswer_showsItsTextInTheStrip_data() {
    QTest::addColumn<QByteArray>("endpoint");
    QTest::addColumn<QString>("shown");

    const auto row = [](const char* name, const Text& endpoint, const QString& shown) {
        QTest::newRow(name) << lorvane::test::bytes(endpoint) << shown;
    };
    row("UTF-8 text", served_over_https(u"欢迎使用 Lorvane!今日公告:新增两条解析线路。"_s.toUtf8()),
        u"欢迎使用 Lorvane!今日公告:新增两条解析线路。"_s);
    row("a character GBK lacks", served_over_https(u"更新😀完成"_s.toUtf8()), u"更新?完成"_s);
    row("line breaks shown as blanks", served_over_https("first\r\nsecond\nthird\rfourth"),
        u"first second third fourth"_s);
    row("markup shown as text", served_over_https("<b>bold</b> &amp;"), u"<b>bold</b> &amp;"_s);
    const QString long_text = u"公告"_s.repeated(400);
    row("longer than the strip", served_over_https(long_text.toUtf8()), long_text);
    row("empty body", served_over_https(QByteArray()), QString());
    // An error page is no announcement.
    row("404 page", servers().https("/not-found"), QString());
    // The strip shows the first 4 KiB, whole characters only: 2,047 characters of two bytes and
    // one ASCII byte make 4,095 bytes, and the next character would end past 4,096.
    row("longer than 4 KiB", served_over_https((u"a"_s + u"公"_s.repeated(3000)).toUtf8()),
        u"a"_s + u"公"_s.repeated(2047));
    row("connection refused", refusing_->https("/rjsm.php"), QString());
    row("certificate for another name",
        "https://127.0.0.1:" + std::to_string(servers().https_wrong_name_port) + "/page?body=x", QString());
}

void MarqueeTest::start_serverAnswer_showsItsTextInTheStrip() {
    QFETCH(QByteArray, endpoint);
    QFETCH(QString, shown);

    lorvane::test::DataDir dir;
    lorvane::BackgroundFetcher fetcher(lorvane::test::local_http_settings());
    const MainWindow window(announcing_from(dir, fetcher, endpoint.toStdString()));
    QTRY_COMPARE(fetcher.pending(), 0);
    QCOMPARE(strip(window).text(), shown);
    QCOMPARE(strip(window).textFormat(), Qt::PlainText);
    // A long text is cut at the strip's right edge; the strip keeps its box (it has been scrolling
    // while the answer came).
    QCOMPARE(strip(window).size(), strip_place.size());
    QCOMPARE(strip(window).y(), strip_place.y());
}

void MarqueeTest::start_realServices_fetchTheProgramsOwnEndpoint() {
    const Text expected = "https://" LORVANE_ANNOUNCEMENT_HOST ":442/rjsm.php";
    QCOMPARE(lorvane::test::bytes(lorvane::announcement_endpoint()), lorvane::test::bytes(expected));

    lorvane::test::DataDir dir;
    // The program's own endpoint, as the real services carry it; the fetch is the test's, so nothing
    // leaves the machine.
    Services services = dir.services();
    services.announcement_endpoint = lorvane::real_services(dir.folder(), {}).announcement_endpoint;
    QByteArrayList fetched;
    services.fetch = lorvane::test::answering([&fetched](const Text& address) {
        fetched << lorvane::test::bytes(address);
        return lorvane::test::ok_answer(u"服务器公告"_s.toUtf8().toStdString());
    });
    const MainWindow window(services);
    QCOMPARE(fetched, QByteArrayList{lorvane::test::bytes(expected)});
    QCOMPARE(strip(window).text(), u"服务器公告"_s);
}

void MarqueeTest::timer_running_movesTheStripLeft() {
    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    QCOMPARE(strip(window).x(), 0);
    QTRY_VERIFY(strip(window).x() < 0);
    QCOMPARE(strip(window).y(), strip_place.y());
}

void MarqueeTest::tick_atMinusWidth_resetsToTheOuterWidth() {
    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    QVERIFY(lorvane::test::show_and_activate(window));
    stop_timer(window);
    const int outer_width = window.frameGeometry().width();
    QVERIFY(outer_width > 0);

    // The first pass starts at 0: 1879 ticks bring the right edge one pixel short of the left edge.
    tick(window, strip_width - 1);
    QCOMPARE(strip(window).x(), -1879);
    // The tick to -1880 puts the strip at the window's outer width instead; -1881 is never reached.
    tick(window, 1);
    QCOMPARE(strip(window).x(), outer_width);
    tick(window, 1);
    QCOMPARE(strip(window).x(), outer_width - 1);

    // Every later pass starts at the outer width and takes that width plus 1880 ticks.
    tick(window, outer_width + strip_width - 2);
    QCOMPARE(strip(window).x(), -1879);
    tick(window, 1);
    QCOMPARE(strip(window).x(), outer_width);
    QCOMPARE(strip(window).y(), strip_place.y());
    QCOMPARE(strip(window).size(), strip_place.size());
}

void MarqueeTest::tick_afterResize_resetsToTheNewOuterWidth() {
    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    QVERIFY(lorvane::test::show_and_activate(window));
    stop_timer(window);

    strip(window).move(-1879, strip_place.y());
    tick(window, 1);
    const int first_width = window.frameGeometry().width();
    QCOMPARE(strip(window).x(), first_width);

    window.setFixedSize(window.width() + 100, window.height());
    QTRY_COMPARE(window.frameGeometry().width(), first_width + 100);
    strip(window).move(-1879, strip_place.y());
    tick(window, 1);
    QCOMPARE(strip(window).x(), first_width + 100);
}

void MarqueeTest::tick_acrossTheWindow_leavesNoTrail() {
    lorvane::test::DataDir dir;
    MainWindow window(announcing(dir, "WWWWWWWWWWWWWWWWWWWW"));
    QVERIFY(lorvane::test::show_and_activate(window));
    stop_timer(window);
    QCoreApplication::processEvents();

    // What the window shows is what its backing store holds, painted bit by bit as the strip moves.
    const auto on_screen = [&window] {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The rightmost column of the strip that holds a text pixel; -1 when there is none.
    const auto text_right_edge = [](const QImage& image) {
        for (int x = image.width() - 1; x >= 0; --x) {
            for (int y = strip_place.top(); y <= strip_place.bottom(); ++y) {
                if (dark(image.pixel(x, y))) {
                    return x;
                }
            }
        }
        return -1;
    };
    const QImage before = on_screen();
    const int right_edge = text_right_edge(before);
    QVERIFY2(right_edge > 20, qPrintable(QString::number(right_edge)));
    // Only the text is painted: beyond it the window's own colour shows.
    QCOMPARE(QColor(before.pixel(right_edge + 10, strip_place.center().y())), window.palette().color(QPalette::Window));

    // One pixel at a time, each step painted before the next, until the text has left at the left.
    for (int step = 0; step <= right_edge; ++step) {
        tick(window, 1);
        QCoreApplication::processEvents();
    }
    const QImage after = on_screen();
    QCOMPARE(text_right_edge(after), -1);
    // And the window looks as a fresh paint of it does.
    const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(after.copy(window.rect()), fresh.copy(window.rect()));
}

QTEST_MAIN(MarqueeTest)
#include "marquee_test.moc"
