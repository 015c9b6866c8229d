// "组合全屏打开" over real data files: the address handed to the browser, the history record written
// with the title of a page served on 127.0.0.1, the message when nothing can be combined, and a data
// file that cannot be written.

#include "data_dir.h"
#include "local_servers.h"
#include "main_test_support.h"

#include "store/data_file.h"
#include "store/history_record.h"
#include "store/section_keys.h"
#include "text/gbk.h"
#include "ui/kit/look.h"
#include "ui/kit/message_box.h"
#include "ui/kit/services.h"
#include "ui/kit/widget_text.h"
#include "ui/main/main_window.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <string>

using namespace Qt::Literals::StringLiterals;
using lorvane::gbk;
using lorvane::MainWindow;
using lorvane::MessageBox;
using lorvane::Services;
using lorvane::Text;
using lorvane::test::address_edit;
using lorvane::test::bytes;
using lorvane::test::combine_button;
using lorvane::test::control;
using lorvane::test::link_selector;

namespace {

// Two links, so a stored index picks one by position: 0 gives the "jx" link and 1 the "parse"
// link, and the rows below that store 2 or 3 test the ends of that range.
const Text links = gbk("[可选组合链接]\r\n甲=http://jx.example/?url=\r\n乙=https://parse.example/play?v=\r\n");
const Text stored_second = gbk("[组合框配置]\r\n默认选中项=1\r\n");
const Text history_header = gbk("[历史记录]\r\n");
// The key every record in these tests is expected under; two records made with it share one entry,
// as the twice-in-one-second test shows.
const Text record_key = gbk("2020年6月17日9时5分3秒");

// Box texts are compared whole, so these must match the window's messages character for character.
const QString nothing_to_combine = u"没有可供组合的链接!"_s;
const QString save_failed = u"浏览记录保存失败,请检查Data文件夹是否可写!"_s;
const QString not_web = u"组合后的地址不是以http://或https://开头的网址,请检查组合链接!"_s;

// An address on the local HTTP server that answers with exactly these UTF-8 bytes.
Text served_page(const std::string& body) {
    // Percent-encoding lets any bytes of the body, including "<", spaces and "|", travel in the
    // query and come back as the page.
    const QByteArray encoded = QByteArray::fromStdString(body).toPercentEncoding();
    return lorvane::testing::local_servers().http("/page?body=" + encoded.toStdString());
}

// The title is what the window fetches and writes before the "|" of the history value.
Text titled_page(const std::string& utf8_title) {
    return served_page("<html><head><title>" + utf8_title + "</title></head><body>video</body></html>");
}

// Services over the test's folder that fetch titles from the local servers and hand the browser's
// addresses to `browser`.
Services services_for(const lorvane::test::DataDir& dir, lorvane::test::BrowserRecorder& browser) {
    // Only the fetch and the browser are replaced; the store and the rest come from the test's
    // folder as dir.services() gives them.
    Services services = dir.services();
    services.fetch = lorvane::test::local_fetcher();
    services.open_browser = browser.opener();
    return services;
}

// The values of "历史记录" in file order, read back through the store.
QByteArrayList history_values(const lorvane::DataFile& data) {
    // Each value is joined as "key=value", so a comparison checks the record key as well as what
    // was stored under it.
    QByteArrayList values;
    for (const Text& key : lorvane::list_section_keys(data, lorvane::section_header(lorvane::history_section()))) {
        values << bytes(key) + '=' + bytes(data.read_entry(lorvane::history_section(), key));
    }
    return values;
}

} // namespace

// initTestCase makes the UTC zone and the refusing port once for the whole run; init and cleanup
// give each test function and each data row a fresh box recorder and watchdog.
class CombineAndOpenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void combineAndOpen_storedLinkAndPastedPage_opensBothAndRecordsTitle();
    void combineAndOpen_fileAndPastedText_openRecordAndTellAsExpected_data();
    void combineAndOpen_fileAndPastedText_openRecordAndTellAsExpected();
    void combineAndOpen_twiceInOneSecond_keepsOneRecord();
    void combineAndOpen_readOnlyDataFile_opensAndTellsTheWriteFailed();
    void combineAndOpen_pastedPage_opensBrowserBeforeFetchingItsTitle();
    void recordHistory_titleAndAddress_writeOneValueLine_data();
    void recordHistory_titleAndAddress_writeOneValueLine();

private:
    // The record key of fixed_moment is the one these tests expect only in UTC.
    std::optional<lorvane::test::UtcZone> utc_;
    std::optional<MessageBox::Recorder> boxes_;
    std::unique_ptr<QTimer> watchdog_;
    // A page address whose fetch is refused: the title stays empty.
    std::optional<lorvane::test::RefusingPort> refusing_;
};

void CombineAndOpenTest::initTestCase() {
    lorvane::apply_program_look();
    // Held for the whole run so that record_key matches every record written.
    utc_.emplace();
    // Made here because the data function reads refusing_->http, and QtTest runs initTestCase
    // before any data function.
    refusing_.emplace();
}

void CombineAndOpenTest::cleanupTestCase() {
    // Dropped in the reverse order of initTestCase.
    refusing_.reset();
    utc_.reset();
}

void CombineAndOpenTest::init() {
    boxes_.emplace();
    // Made anew for each test and each data row, and reset in cleanup before the recorder.
    watchdog_ = lorvane::test::modal_watchdog();
}

void CombineAndOpenTest::cleanup() {
    watchdog_.reset();
    boxes_.reset();
}

void CombineAndOpenTest::combineAndOpen_storedLinkAndPastedPage_opensBothAndRecordsTitle() {
    lorvane::test::DataDir dir;
    const Text file = links + stored_second;
    QVERIFY(dir.write_data_file(file));
    lorvane::test::BrowserRecorder browser;
    MainWindow window(services_for(dir, browser));
    // Shown and activated so that QTest::mouseClick reaches the button through real mouse events.
    QVERIFY(lorvane::test::show_and_activate(window));

    // A title holding "|", as so many do; the page is fetched by its own address, not the combined one.
    const Text pasted = titled_page("片名 | 站点");
    // The pasted text is the titled page's own address.
    address_edit(window).setPlainText(lorvane::to_qstring(pasted));
    // A selection made since start-up but not stored does not count: the stored index 1 does.
    link_selector(window).setCurrentIndex(0);
    QTest::mouseClick(&combine_button(window), Qt::LeftButton);

    // Combined address = second link + pasted address unchanged, because stored index 1 chose the
    // link even though the selector was set to 0.
    QCOMPARE(browser.opened(), QByteArrayList{"https://parse.example/play?v=" + bytes(pasted)});
    // The whole file byte for byte: the original text, then a new history section with
    // key=title|address and CRLF; the " | " inside the title is kept as it is.
    QCOMPARE(bytes(dir.read_data_file()),
             bytes(file + history_header + record_key + "=" + gbk("片名 | 站点") + "|" + pasted + "\r\n"));
    QCOMPARE(lorvane::test::box_texts(*boxes_), QStringList());
    // Combining leaves the pasted text in the edit box.
    QCOMPARE(address_edit(window).toPlainText(), lorvane::to_qstring(pasted));
    QCOMPARE(link_selector(window).currentIndex(), 1);
}

void CombineAndOpenTest::combineAndOpen_fileAndPastedText_openRecordAndTellAsExpected_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QByteArrayList>("opened");
    QTest::addColumn<QByteArrayList>("history");
    QTest::addColumn<QStringList>("messages");

    // Texts are turned into QByteArray and QString so the columns hold Qt types that QFETCH can
    // read.
    const auto row = [](const char* name, const Text& file, const Text& pasted, const QByteArrayList& opened,
                        const QByteArrayList& history, const QStringList& shown) {
        QTest::newRow(name) << bytes(file) << lorvane::to_qstring(pasted) << opened << history << shown;
    };
    // Shared prefixes: "key=" and "key=片名|", to which each row appends the address it expects in
    // the record.
    const QByteArray key = bytes(record_key) + '=';
    const Text page = titled_page("片名");
    const QByteArray titled = key + bytes(gbk("片名")) + '|';

    // An empty data file has no links: no browser, no record, one box.
    row("no links: nothing is chosen", Text(), page, {}, {}, {nothing_to_combine});
    // A stored index of -1 chooses no link, though two are listed.
    row("stored index -1: nothing is chosen", links + gbk("[组合框配置]\r\n默认选中项=-1\r\n"), page, {}, {},
        {nothing_to_combine});
    // A line with no "=" is no usable entry, so nothing can be combined.
    row("a chosen name without a key", gbk("[可选组合链接]\r\n名字没有等号\r\n"), page, {}, {}, {nothing_to_combine});
    // With links and a stored choice but nothing pasted, the same message comes and nothing opens.
    row("nothing pasted", links + stored_second, Text(), {}, {}, {nothing_to_combine});
    // A name of blanks is listed, but the data file has no entry that answers to it.
    row("the chosen name has no entry: the pasted text alone", gbk("[可选组合链接]\r\n =http://gone.example/\r\n"),
        page, {bytes(page)}, {titled + bytes(page)}, {});
    // Worked numbers: with two links, index 2 gives the second link and index 3 the first.
    row("stored index equal to the count: the last link", links + gbk("[组合框配置]\r\n默认选中项=2\r\n"), page,
        {"https://parse.example/play?v=" + bytes(page)}, {titled + bytes(page)}, {});
    row("stored index beyond the count: the first link", links + gbk("[组合框配置]\r\n默认选中项=3\r\n"), page,
        {"http://jx.example/?url=" + bytes(page)}, {titled + bytes(page)}, {});

    // Only a web address goes to the browser: xdg-open would open a local file with whatever program
    // is registered for it.
    row("link without a scheme: refused, nothing recorded", gbk("[可选组合链接]\r\n旧=jx.example/?url=\r\n"), page, {},
        {}, {not_web});
    row("file link: refused", gbk("[可选组合链接]\r\n旧=file:///etc/\r\n"), Text("hostname"), {}, {}, {not_web});
    row("capital HTTP: refused", gbk("[可选组合链接]\r\n旧=HTTP://JX.EXAMPLE/?u=\r\n"), page, {}, {}, {not_web});
    // The blank-name link adds nothing, so the address is "/etc/hostname", which is refused.
    row("a local path alone: refused", gbk("[可选组合链接]\r\n =http://gone.example/\r\n"), Text("/etc/hostname"), {},
        {}, {not_web});

    // The fetch of this address is refused, so its title is empty and the history value begins
    // with "|".
    const Text refused = refusing_->http("/video");
    row("failed fetch: empty title", links + stored_second, refused, {"https://parse.example/play?v=" + bytes(refused)},
        {key + '|' + bytes(refused)}, {});
    // The record and the browser get the address without the blanks and line breaks around it.
    row("blanks and line breaks around the pasted text go", links + stored_second, " \n" + refused + " \n",
        {"https://parse.example/play?v=" + bytes(refused)}, {key + '|' + bytes(refused)}, {});
    // Share text copied from a video app: its address is opened, fetched and recorded.
    row("share text: its address", links + stored_second,
        gbk("【腾讯视频】《山海情》第1集 ") + refused + gbk(" 复制这段话打开"),
        {"https://parse.example/play?v=" + bytes(refused)}, {key + '|' + bytes(refused)}, {});
    // The pasted address is percent-encoded into the "{url_encoded}" place for the browser, but
    // recorded as pasted.
    row("a link with {url_encoded} takes the address encoded in its middle",
        gbk("[可选组合链接]\r\n模板=https://jx.example/?v={url_encoded}&hd=1\r\n"), refused + "?b=1",
        {"https://jx.example/?v=" + bytes(refused + "?b=1").toPercentEncoding() + "&hd=1"},
        {key + '|' + bytes(refused) + "?b=1"}, {});
    // The browser gets each "|" raw, while the record writes %7C, so the first "|" of the value
    // stays the title separator.
    row("\"|\" in the address: opened as it is, stored as %7C", links + stored_second, refused + "?a=1|2|3",
        {"https://parse.example/play?v=" + bytes(refused) + "?a=1|2|3"}, {key + '|' + bytes(refused) + "?a=1%7C2%7C3"},
        {});
    // 亅 is 81 7C in GBK: its second byte is no "|".
    row("a character whose second byte is 7C stays", links + stored_second, refused + gbk("?t=亅"),
        {"https://parse.example/play?v=" + bytes(refused) + bytes(gbk("?t=亅"))},
        {key + '|' + bytes(refused) + bytes(gbk("?t=亅"))}, {});
    // The edit box gives its line breaks as LF; the browser gets them, the data file's line cannot.
    row("two lines: the line break goes to the browser, not into the record", links + stored_second,
        refused + "\nsecond", {"https://parse.example/play?v=" + bytes(refused) + "\nsecond"},
        {key + '|' + bytes(refused) + "second"}, {});
}

void CombineAndOpenTest::combineAndOpen_fileAndPastedText_openRecordAndTellAsExpected() {
    QFETCH(QByteArray, file);
    QFETCH(QString, pasted);
    QFETCH(QByteArrayList, opened);
    QFETCH(QByteArrayList, history);
    QFETCH(QStringList, messages);

    lorvane::test::DataDir dir;
    // The column holds the file's raw bytes; they are written as they are.
    QVERIFY(dir.write_data_file(file.toStdString()));
    lorvane::test::BrowserRecorder browser;
    MainWindow window(services_for(dir, browser));
    address_edit(window).setPlainText(pasted);
    // An answer is set only when a box is expected.
    if (!messages.isEmpty()) {
        MessageBox::setNextAnswer(MessageBox::Ok);
    }
    // click() works without showing the window, unlike the mouse click in the first test.
    combine_button(window).click();

    QCOMPARE(browser.opened(), opened);
    QCOMPARE(history_values(dir.data()), history);
    QCOMPARE(lorvane::test::box_texts(*boxes_), messages);
    // Every box shown is an information box with the default title.
    for (const MessageBox::Record& box : boxes_->boxes()) {
        QCOMPARE(box.kind, MessageBox::Kind::information);
        QCOMPARE(bytes(box.title), bytes(MessageBox::default_title()));
    }
    // When nothing is recorded, the data file must be byte for byte as written.
    if (history.isEmpty()) {
        QCOMPARE(bytes(dir.read_data_file()), file);
    }
    // The edit keeps the pasted text exactly, blanks and line breaks included.
    QCOMPARE(address_edit(window).toPlainText(), pasted);
}

void CombineAndOpenTest::combineAndOpen_twiceInOneSecond_keepsOneRecord() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links + stored_second));
    lorvane::test::BrowserRecorder browser;
    MainWindow window(services_for(dir, browser));

    // Two pages with different titles, both recorded under record_key.
    const Text first = titled_page("第一部");
    const Text second = titled_page("第二部");
    address_edit(window).setPlainText(lorvane::to_qstring(first));
    combine_button(window).click();
    address_edit(window).setPlainText(lorvane::to_qstring(second));
    combine_button(window).click();

    // Both clicks open the browser, though only the second record is left.
    QCOMPARE(browser.opened().size(), 2);
    // The second record overwrites the first under the same key: one value, with the second title.
    QCOMPARE(history_values(dir.data()),
             QByteArrayList{bytes(record_key) + '=' + bytes(gbk("第二部")) + '|' + bytes(second)});
    QCOMPARE(lorvane::test::box_texts(*boxes_), QStringList());
}

void CombineAndOpenTest::combineAndOpen_readOnlyDataFile_opensAndTellsTheWriteFailed() {
    lorvane::test::DataDir dir;
    // The file already holds a history section, so the attempted write would have to extend it.
    const Text file = links + stored_second + history_header + gbk("2020年6月16日=旧|http://old.example/\r\n");
    QVERIFY(dir.write_data_file(file));
    // Read-only for everyone, so the window's write to the data file fails.
    QVERIFY(QFile::setPermissions(dir.data_file(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    lorvane::test::BrowserRecorder browser;
    QStringList boxes_when_opened;
    // Captures the boxes already shown at the moment the browser is asked, to check the order of
    // the two.
    browser.on_open([this, &boxes_when_opened] { boxes_when_opened = lorvane::test::box_texts(*boxes_); });
    MainWindow window(services_for(dir, browser));

    const Text pasted = titled_page("片名");
    address_edit(window).setPlainText(lorvane::to_qstring(pasted));
    MessageBox::setNextAnswer(MessageBox::Ok);
    combine_button(window).click();

    QCOMPARE(browser.opened(), QByteArrayList{"https://parse.example/play?v=" + bytes(pasted)});
    // The box comes after the browser has been asked.
    QCOMPARE(boxes_when_opened, QStringList());
    QCOMPARE(lorvane::test::box_texts(*boxes_), QStringList{save_failed});
    QCOMPARE(boxes_->boxes().front().kind, MessageBox::Kind::information);
    // The failed write left the file unchanged.
    QCOMPARE(bytes(dir.read_data_file()), bytes(file));
    QVERIFY(QFile::setPermissions(dir.data_file(), QFile::ReadOwner | QFile::WriteOwner));
}

void CombineAndOpenTest::combineAndOpen_pastedPage_opensBrowserBeforeFetchingItsTitle() {
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links + stored_second));
    lorvane::test::BrowserRecorder browser;
    QStringList events;
    // Logs the order of the open, the clock and the fetch that the click causes.
    browser.on_open([&events] { events << u"open"_s; });
    Services services = dir.services();
    services.open_browser = browser.opener();
    // The clock is logged and still gives fixed_moment, so the record key stays record_key.
    services.clock = [&events] {
        events << u"clock"_s;
        return lorvane::test::fixed_moment;
    };
    // Answers every address with a page titled "T" and logs which address was asked.
    services.fetch = lorvane::test::answering([&events](const Text& address) {
        events << u"fetch "_s + lorvane::to_qstring(address);
        return lorvane::test::ok_answer("<title>T</title>");
    });
    MainWindow window(services);
    // Making the window fetched the announcement; only the click's own steps count here.
    events.clear();

    // The fragment tests that the pasted page, not the combined address, is fetched, and that the
    // fragment reaches the browser and the record.
    address_edit(window).setPlainText(u"http://video.example/1#start"_s);
    combine_button(window).click();

    // The pasted page is fetched, not the combined address; the fetch itself drops the fragment
    // before anything is sent.
    QCOMPARE(events, (QStringList{u"open"_s, u"clock"_s, u"fetch http://video.example/1#start"_s}));
    // The combined address keeps the fragment.
    QCOMPARE(browser.opened(), QByteArrayList{"https://parse.example/play?v=http://video.example/1#start"});
    // The record keeps the pasted address with its fragment and the fetched title "T".
    QCOMPARE(history_values(dir.data()), QByteArrayList{bytes(record_key) + "=T|http://video.example/1#start"});
}

void CombineAndOpenTest::recordHistory_titleAndAddress_writeOneValueLine_data() {
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("value");

    // The value is title, "|", address.
    QTest::newRow("title and address") << bytes(gbk("片名")) << QByteArray("http://a.example/")
                                       << bytes(gbk("片名|http://a.example/"));
    // An empty title leaves the value starting with "|".
    QTest::newRow("empty title") << QByteArray() << QByteArray("http://a.example/") << QByteArray("|http://a.example/");
    // A "|" in the title is written as it is; only the address's are encoded.
    QTest::newRow("\"|\" in the title stays")
        << QByteArray("A | B") << QByteArray("http://a.example/") << QByteArray("A | B|http://a.example/");
    // Each "|" of the address becomes %7C, consecutive ones too: "|x||" gives "%7Cx%7C%7C".
    QTest::newRow("every \"|\" of the address")
        << QByteArray("T") << QByteArray("http://a.example/|x||") << QByteArray("T|http://a.example/%7Cx%7C%7C");
    // A title cut after the first byte of 片 would make the separator its second byte.
    QTest::newRow("title cut inside a character")
        << QByteArray("A\xc6") << QByteArray("http://a.example/") << QByteArray("A|http://a.example/");
}

void CombineAndOpenTest::recordHistory_titleAndAddress_writeOneValueLine() {
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, value);

    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(links));
    // record_history is called on the store directly, with no window, and must report success.
    QVERIFY(lorvane::record_history(dir.data(), record_key, title.toStdString(), address.toStdString()));
    // The history section is appended after the links, with a CRLF after the value.
    QCOMPARE(bytes(dir.read_data_file()), bytes(links + history_header + record_key + "=") + value + "\r\n");
}

QTEST_MAIN(CombineAndOpenTest)
#include "combine_and_open_test.moc"
