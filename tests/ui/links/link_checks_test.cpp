// Checking links from the manager's context menu: the outcomes against local servers, the results in
// "链接检测" and the 状态 column, the pasted address the app hands over, results that go with their
// link, and the list sorted by its results.

#include "data_dir.h"
#include "links_test_support.h"
#include "served_links.h"

#include "app/wiring.h"
#include "store/data_file.h"
#include "text/gbk.h"
#include "ui/kit/background_fetcher.h"
#include "ui/kit/look.h"
#include "ui/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using lorvane::BackgroundFetcher;
using lorvane::HttpResponse;
using lorvane::LinkCheckResult;
using lorvane::LinkManagerWindow;
using lorvane::MessageBox;
using lorvane::Services;
using lorvane::Text;
using lorvane::test::bytes;
using lorvane::test::DataDir;
using lorvane::test::DataFileWrites;
using lorvane::test::file_of;
using lorvane::test::link_list;
using lorvane::test::link_selector;
using lorvane::test::local_settings;
using lorvane::test::logged_boxes;
using lorvane::test::menu_action;
using lorvane::test::ModalAnswerer;
using lorvane::test::save_failed_box;
using lorvane::test::servers;
using lorvane::test::stamp;
using lorvane::test::status_column;
using lorvane::test::statuses;
using lorvane::test::Windows;

namespace {

// The slow page is silent for 1 s before it answers; the stall limit stays well clear of that, so a busy
// machine cannot turn the slow page into a time-out, while the silent server still times out.
constexpr long check_stall_s = 4;

// A local address as a link's address: its query ends in "x=", which takes the pasted address.
QString local(const std::string& path_and_query) {
    // Appends "x=" to the path and query, so callers end their argument with "?" or "&":
    // local("/page?body=ok&") asks servers().http for "/page?body=ok&x=". The pasted address is
    // then added after that "x=".
    return QString::fromStdString(servers().http(path_and_query + "x="));
}

// Holds every fetch the link manager asks for until the test answers it, recording its address. The
// main window's own fetches (its announcement) are answered with nothing at once.
class HeldFetches {
public:
    // The returned fetcher captures this, so the HeldFetches must outlive every Services that
    // carries it. Only fetches whose receiver casts to LinkManagerWindow are held; any other
    // receiver gets an empty HttpResponse at once, inside the call.
    lorvane::PageFetcher fetcher() {
        return [this](const Text& address, QObject& receiver, std::function<void(const HttpResponse&)> done) {
            if (qobject_cast<LinkManagerWindow*>(&receiver) == nullptr) {
                done(HttpResponse{});
                return;
            }
            // Fetches are kept in the order they were asked for, and the index i used by address,
            // answer and answer_together counts in that order.
            held_.push_back({address, std::move(done)});
        };
    }
    // Answered fetches stay in held_, so count is every fetch asked for so far, not the ones still
    // waiting.
    int count() const { return static_cast<int>(held_.size()); }
    // at() throws for an index past the fetches asked for, so a test that expects fewer fetches
    // fails loudly rather than reading garbage.
    QByteArray address(int i) const { return bytes(held_.at(static_cast<std::size_t>(i)).first); }
    // The answer arrives, and the window handles what it set off.
    void answer(int i, const HttpResponse& response) { answer_together({{i, response}}); }
    // Answers that arrive together, before the window has handled any of them.
    void answer_together(const std::vector<std::pair<int, HttpResponse>>& answers) {
        // Every callback runs before the posted events are flushed, so the window sees all of
        // these answers in one pass; answering them one by one through answer() would flush after
        // each.
        for (const auto& [i, response] : answers) {
            held_.at(static_cast<std::size_t>(i)).second(response);
        }
        // Flushing here lets the window finish handling the answers before the test checks
        // statuses or the file.
        QCoreApplication::sendPostedEvents();
    }

private:
    std::vector<std::pair<Text, std::function<void(const HttpResponse&)>>> held_;
};

// Builds a completed response by default; a time-out is written as status 0 with outcome timed_out
// and the elapsed time, as in answer(0, "", 4000, timed_out).
HttpResponse answer(long status, std::string body, std::int64_t elapsed_ms = 0,
                    lorvane::HttpOutcome outcome = lorvane::HttpOutcome::completed) {
    return HttpResponse{status, lorvane::Bytes{std::move(body)}, outcome, elapsed_ms};
}

// Reads column 1 of each row in the list model's current order, so it shows how a sort or removal
// moved the links.
QStringList names(const LinkManagerWindow& manager) {
    QStringList texts;
    for (int row = 0; row < manager.list_model().row_count(); ++row) {
        texts << lorvane::to_qstring(manager.list_model().cell(row, 1));
    }
    return texts;
}

// The stored result of a link, as UTF-8 text.
QString stored_result(const DataDir& dir, const char* name) {
    // Section and name are converted to GBK before the read and the value converted back, so a
    // test can compare against plain UTF-8 literals; tests compare against QString() for a link
    // that has no result.
    return lorvane::to_qstring(dir.data().read_entry(lorvane::gbk("链接检测"), lorvane::gbk(name)));
}

} // namespace

class LinkChecksTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void contextMenu_holdsTheCommandsInOrder();
    void checkAll_localServers_eachOutcomeShownAndStored();
    void check_whileRunning_managerUsable_andNoSecondCheckOfALink();
    void checkSelected_checksOnlyTheSelectedRows();
    void checkSelected_checksTheTickedRowsBeforeTheHighlightedOnes();
    void check_pastedText_reachesTheManagerAsTheAppOpensIt_data();
    void check_pastedText_reachesTheManagerAsTheAppOpensIt();
    void reopen_showsTheStoredResults();
    void removedOrReaddressedLink_losesItsResult_alsoWhenItsAnswerComesLate();
    void readdedUnderANewAddress_whileTheOldCheckRuns_asksAgainForTheNewAddress_andDropsTheOldAnswer();
    void readdedUnderTheSameAddress_whileItsCheckRuns_keepsThatCheck();
    void check_readOnlyFile_oneBoxOnceAllHaveAnswered();
    void answersArrivingTogether_areStoredInOneWrite();
    void sort_byResult_selectorKeepsItsLink();
    void sort_readOnlyFile_reportsAndKeepsTheOrder();
    void playCheck_resultsKeptPerSite_besideTheLastResult_andShownForThePastedSite();

private:
    // Holds TZ as it was when the tests started, or nothing if it was unset, so cleanup can either
    // restore it or remove it.
    std::optional<std::string> saved_zone_;
};

// Sets TZ to UTC so that formatted times do not depend on the machine's zone, and calls servers()
// once so that whatever it sets up happens before any test, not inside a timed one.
void LinkChecksTest::initTestCase() {
    lorvane::apply_program_look();
    if (const char* zone = std::getenv("TZ")) {
        saved_zone_ = zone;
    }
    // The third argument 1 overwrites any TZ already set; tzset makes the C library pick up the
    // change.
    setenv("TZ", "UTC", 1);
    tzset();
    servers();
}

// Restores TZ as it was found, or unsets it if there was none, then calls tzset again so the
// process sees the restored zone.
void LinkChecksTest::cleanupTestCase() {
    if (saved_zone_) {
        setenv("TZ", saved_zone_->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// With ActionsContextMenu, the list's actions() are exactly the context menu, so listing them,
// with separators written as "---", checks both the entries and where the separators fall.
void LinkChecksTest::contextMenu_holdsTheCommandsInOrder() {
    DataDir dir;
    lorvane::MainWindow main(dir.services());
    LinkManagerWindow manager(dir.services(), main);
    QCOMPARE(link_list(manager).contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList entries;
    for (const QAction* action : link_list(manager).actions()) {
        entries << (action->isSeparator() ? u"---"_s : action->text());
    }
    QCOMPARE(entries, (QStringList{u"检测选中链接"_s, u"检测全部链接"_s, u"---"_s, u"导入链接..."_s, u"导出链接..."_s,
                                   u"订阅管理..."_s, u"---"_s, u"按检测结果排序"_s}));
}

void LinkChecksTest::checkAll_localServers_eachOutcomeShownAndStored() {
    DataDir dir;
    // Built by hand because local() always points at the test servers; the port comes from
    // closed_port, and the test expects this link to end as a connection failure.
    const std::string closed = "http://127.0.0.1:" + std::to_string(lorvane::testing::closed_port()) + "/?x=";
    QVERIFY(dir.write_data_file(
        file_of({u"[可选组合链接]"_s, u"快="_s + local("/page?body=ok&"), u"慢="_s + local("/delay?s=1&body=slow&"),
                 u"缺="_s + local("/not-found?"), u"关="_s + QString::fromStdString(closed),
                 u"空="_s + local("/bytes?n=0&"), u"静="_s + local("/silent?")})));
    // A real fetcher with the stall limit above, so these six links meet real network outcomes
    // rather than held answers.
    BackgroundFetcher fetcher(local_settings(check_stall_s));
    Services services = dir.services();
    services.fetch = fetcher.as_fetcher();
    Windows windows(services);

    menu_action(windows.manager, u"检测全部链接"_s)->trigger();
    // Every row shows the checking text as soon as the command fires, before any answer has come.
    QCOMPARE(statuses(windows.manager), QStringList(6, u"检测中..."_s));
    // Up to 30 s, because the silent server answers only when the stall limit of 4 s runs out.
    QTRY_COMPARE_WITH_TIMEOUT(windows.manager.checks_running(), 0, 30000);

    const QStringList shown = statuses(windows.manager);
    // Captures the milliseconds; the stored entries below reuse the captured figure because the
    // real time varies from run to run.
    const QRegularExpression alive(u"^正常\\(仅连通\\) (\\d+)毫秒$"_s);
    const QRegularExpressionMatch fast = alive.match(shown[0]);
    const QRegularExpressionMatch slow = alive.match(shown[1]);
    QVERIFY2(fast.hasMatch(), qPrintable(shown[0]));
    QVERIFY2(slow.hasMatch(), qPrintable(shown[1]));
    // The figure runs until the whole answer arrived: the slow page took its second.
    QVERIFY2(slow.captured(1).toInt() >= 1000, qPrintable(shown[1]));
    // Rows 2 to 5 in file order: not found, closed port, empty body, silent server.
    QCOMPARE(shown.mid(2), (QStringList{u"失败 HTTP 404"_s, u"失败 连接失败"_s, u"失败 空响应"_s, u"失败 超时"_s}));

    // A stored result is "milliseconds|text|stamp"; the failures below store -1 as their figure.
    QCOMPARE(stored_result(dir, "快"), fast.captured(1) + u"|正常(仅连通)|"_s + stamp);
    QCOMPARE(stored_result(dir, "慢"), slow.captured(1) + u"|正常(仅连通)|"_s + stamp);
    QCOMPARE(stored_result(dir, "缺"), u"-1|HTTP 404|"_s + stamp);
    QCOMPARE(stored_result(dir, "关"), u"-1|连接失败|"_s + stamp);
    QCOMPARE(stored_result(dir, "空"), u"-1|空响应|"_s + stamp);
    QCOMPARE(stored_result(dir, "静"), u"-1|超时|"_s + stamp);
}

// 甲's page is held by the server until the test fetches /open with the same key, so 甲 stays
// unanswered while the rest of the test runs.
void LinkChecksTest::check_whileRunning_managerUsable_andNoSecondCheckOfALink() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(
        {u"[可选组合链接]"_s, u"甲="_s + local("/gate?key=usable&body=ok&"), u"乙="_s + local("/page?body=ok&")})));
    BackgroundFetcher fetcher(local_settings(check_stall_s));
    Services services = dir.services();
    services.fetch = fetcher.as_fetcher();
    Windows windows(services);

    windows.manager.check_all_links();
    // Waits for 乙 to finish while 甲 is still held.
    QTRY_COMPARE(statuses(windows.manager)[1].startsWith(u"正常(仅连通) "_s), true);
    QCOMPARE(statuses(windows.manager)[0], u"检测中..."_s);
    // Checking again while 甲 waits starts only 乙 again.
    windows.manager.check_all_links();
    // Two pending: 甲's first fetch and 乙's new one. 甲 is not fetched a second time.
    QCOMPARE(fetcher.pending(), 2);
    QCOMPARE(windows.manager.checks_running(), 2);
    // Meanwhile the manager takes a new link.
    lorvane::test::name_box(windows.manager).setText(u"丙"_s);
    lorvane::test::address_box(windows.manager).setText(u"https://c.example/?u="_s);
    {
        // Answers any dialog that add_link opens, so the call does not block the test.
        ModalAnswerer answerer;
        windows.manager.add_link(false);
    }
    QCOMPARE(names(windows.manager), (QStringList{u"甲"_s, u"乙"_s, u"丙"_s}));
    QCOMPARE(statuses(windows.manager)[0], u"检测中..."_s);

    QCOMPARE(lorvane::fetch_page(servers().http("/open?key=usable")).value, std::string("opened"));
    QTRY_COMPARE(windows.manager.checks_running(), 0);
    QVERIFY2(statuses(windows.manager)[0].startsWith(u"正常(仅连通) "_s), qPrintable(statuses(windows.manager)[0]));
    // 丙 was added after the check began and was never checked, so its status stays blank.
    QCOMPARE(statuses(windows.manager)[2], QString());
}

void LinkChecksTest::checkSelected_checksOnlyTheSelectedRows() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of({u"[可选组合链接]"_s, u"甲=http://a.example/?u="_s,
                                         u"乙=http://b.example/?u="_s, u"丙=http://c.example/?u="_s})));
    HeldFetches held;
    Services services = dir.services();
    services.fetch = held.fetcher();
    Windows windows(services);
    QTableView& list = link_list(windows.manager);
    // Row 2 is selected before row 0, yet the fetches below come in row order: a first, then c.
    list.selectionModel()->select(list.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    menu_action(windows.manager, u"检测选中链接"_s)->trigger();
    QCOMPARE(held.count(), 2);
    QCOMPARE(held.address(0), QByteArray("http://a.example/?u="));
    QCOMPARE(held.address(1), QByteArray("http://c.example/?u="));
    QCOMPARE(statuses(windows.manager), (QStringList{u"检测中..."_s, QString(), u"检测中..."_s}));
    // Answers come out of order; held index 1 is c, in row 2, and each result lands on its own
    // row.
    held.answer(1, answer(200, "ok", 87));
    held.answer(0, answer(503, "busy"));
    QCOMPARE(statuses(windows.manager), (QStringList{u"失败 HTTP 503"_s, QString(), u"正常(仅连通) 87毫秒"_s}));
}

// "选中" means ticked, as for "删除选中": a ticked row is checked and the highlighted ones are not.
void LinkChecksTest::checkSelected_checksTheTickedRowsBeforeTheHighlightedOnes() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of({u"[可选组合链接]"_s, u"甲=http://a.example/?u="_s,
                                         u"乙=http://b.example/?u="_s, u"丙=http://c.example/?u="_s})));
    HeldFetches held;
    Services services = dir.services();
    services.fetch = held.fetcher();
    Windows windows(services);
    QTableView& list = link_list(windows.manager);
    list.selectionModel()->select(list.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Rows 0 and 2 are highlighted and row 1 is ticked; only the ticked row is checked.
    windows.manager.list_model().set_ticked(1, true);

    menu_action(windows.manager, u"检测选中链接"_s)->trigger();
    QCOMPARE(held.count(), 1);
    QCOMPARE(held.address(0), QByteArray("http://b.example/?u="));
    QCOMPARE(statuses(windows.manager), (QStringList{QString(), u"检测中..."_s, QString()}));
}

// Each row gives the link's address, the pasted text, the address expected to be fetched, and the
// lines of a [历史记录] section, where an empty list writes no section.
void LinkChecksTest::check_pastedText_reachesTheManagerAsTheAppOpensIt_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QByteArray>("fetched");
    QTest::addColumn<QStringList>("history");
    const QStringList records{u"2020年6月17日10时0分0秒=新|https://v.example/new.html"_s,
                              u"2020年6月17日9时0分0秒=旧|https://v.example/old.html"_s};
    // With neither a pasted address nor a record, only the link itself can be fetched.
    QTest::newRow("nothing pasted") << u"https://jx.example/?url="_s << QString()
                                    << QByteArray("https://jx.example/?url=") << QStringList();
    // Blanks and line breaks count as nothing pasted.
    QTest::newRow("only blanks") << u"https://jx.example/?url="_s << u" \n "_s
                                 << QByteArray("https://jx.example/?url=") << QStringList();
    // The records list the newer page first, and the expected fetch uses new.html.
    QTest::newRow("nothing pasted, the newest record stands in")
        << u"https://jx.example/?url="_s << QString() << QByteArray("https://jx.example/?url=https://v.example/new.html")
        << records;
    // A pasted address is used even when records exist.
    QTest::newRow("an address") << u"https://jx.example/?url="_s << u"https://v.example/a.html"_s
                                << QByteArray("https://jx.example/?url=https://v.example/a.html") << records;
    // The address is taken out of the surrounding share text, and the words around it are dropped.
    QTest::newRow("share text") << u"https://jx.example/?url="_s
                                << u"【视频】《山海情》第1集 https://v.example/x/abc.html 复制这段话打开"_s
                                << QByteArray("https://jx.example/?url=https://v.example/x/abc.html") << QStringList();
    QTest::newRow("template") << u"https://jx.example/?v={url_encoded}&p=1"_s << u"https://v.example/a"_s
                              << QByteArray("https://jx.example/?v=https%3A%2F%2Fv.example%2Fa&p=1") << QStringList();
}

void LinkChecksTest::check_pastedText_reachesTheManagerAsTheAppOpensIt() {
    QFETCH(QString, link);
    QFETCH(QString, pasted);
    QFETCH(QByteArray, fetched);
    QFETCH(QStringList, history);
    DataDir dir;
    // The history section is appended only when the row gives records.
    QVERIFY(dir.write_data_file(file_of(QStringList{u"[可选组合链接]"_s, u"甲="_s + link} +
                                        (history.isEmpty() ? QStringList() : QStringList{u"[历史记录]"_s} + history))));
    HeldFetches held;
    Services services = dir.services();
    services.fetch = held.fetcher();
    lorvane::MainWindow main(services);
    main.set_pasted_address(pasted);

    bool checked = false;
    // open_link_manager returns only after the window closes, as the check of `checked` just after
    // it relies on; this zero-time timer runs inside that wait, finds the manager among the
    // top-level widgets, checks its links and closes it.
    QTimer::singleShot(0, [&checked] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* manager = qobject_cast<LinkManagerWindow*>(window)) {
                manager->check_all_links();
                checked = true;
                manager->close();
            }
        }
    });
    lorvane::open_link_manager(main, services);
    QVERIFY(checked);
    // One link, so exactly one fetch, and its address shows how the pasted text or record was
    // joined to the link.
    QCOMPARE(held.count(), 1);
    QCOMPARE(held.address(0), fetched);
}

// Results are matched to links by name, not by their order in the section. A stored "正常" shows
// without "(仅连通)", while a link without an entry and the unparsable "not a result" both show
// blank.
void LinkChecksTest::reopen_showsTheStoredResults() {
    DataDir dir;
    QVERIFY(dir.write_data_file(
        file_of({u"[可选组合链接]"_s, u"甲=http://a/"_s, u"乙=http://b/"_s, u"丙=http://c/"_s, u"丁=http://d/"_s,
                 u"[链接检测]"_s, u"乙=-1|超时|"_s + stamp, u"甲=123|正常|"_s + stamp, u"丁=not a result"_s})));
    Windows windows(dir);
    QCOMPARE(statuses(windows.manager), (QStringList{u"正常 123毫秒"_s, u"失败 超时"_s, QString(), QString()}));
}

void LinkChecksTest::removedOrReaddressedLink_losesItsResult_alsoWhenItsAnswerComesLate() {
    DataDir dir;
    const QStringList links{u"[可选组合链接]"_s, u"甲=http://a/"_s, u"乙=http://b/"_s, u"丙=http://c/"_s};
    QVERIFY(dir.write_data_file(file_of(links)));
    HeldFetches held;
    Services services = dir.services();
    services.fetch = held.fetcher();
    Windows windows(services);
    windows.manager.check_all_links();
    // Held indices follow row order: 0 is 甲, 1 is 乙, 2 is 丙.
    held.answer(0, answer(200, "ok", 5));
    held.answer(1, answer(200, "ok", 6));
    QCOMPARE(stored_result(dir, "甲"), u"5|正常(仅连通)|"_s + stamp);

    // 甲 removed, 乙 given another address; 丙's answer comes after both.
    windows.manager.list_model().set_ticked(0, true);
    // Confirms the removal question that remove_ticked_links asks.
    MessageBox::setNextAnswer(MessageBox::Ok);
    windows.manager.remove_ticked_links();
    lorvane::test::name_box(windows.manager).setText(u"乙"_s);
    lorvane::test::address_box(windows.manager).setText(u"http://b2/"_s);
    MessageBox::setNextAnswer(MessageBox::Ok); // replace the link named 乙
    {
        ModalAnswerer answerer;
        windows.manager.add_link(false);
    }
    // 甲's row is gone, so 乙 is now row 0; under its new address it is blank, and 丙 is still
    // checking.
    QCOMPARE(statuses(windows.manager), (QStringList{QString(), u"检测中..."_s}));
    lorvane::test::name_box(windows.manager).setText(u"丙"_s);
    lorvane::test::address_box(windows.manager).setText(u"http://c2/"_s);
    MessageBox::setNextAnswer(MessageBox::Ok);
    {
        ModalAnswerer answerer;
        windows.manager.add_link(false);
    }
    // 丙's answer belongs to its old address, so it is dropped once 丙 has been given a new one.
    held.answer(2, answer(200, "ok", 7));
    // The [链接检测] header stays, but 甲's result went with the link, 乙's went with its old address,
    // and 丙's late answer was never stored.
    QCOMPARE(bytes(dir.read_data_file()),
             bytes(file_of({u"[可选组合链接]"_s, u"乙=http://b2/"_s, u"丙=http://c2/"_s, u"[链接检测]"_s})));
    QCOMPARE(statuses(windows.manager), (QStringList{QString(), QString()}));
}

namespace {

// The link 甲 at http://a/?u= in the manager, its check asked for and held: the first fetch held.
class HeldCheck {
public:
    // Members are built in declaration order, so dir and held already exist when services_checking
    // runs in windows' initializer; declaring windows before them would hand it unbuilt members.
    HeldCheck() : windows(services_checking()) { windows.manager.check_all_links(); }

    DataDir dir;
    HeldFetches held;
    Windows windows;

private:
    // Writes a data file with one link, then routes fetches to held; the write's result is not
    // checked here.
    Services services_checking() {
        dir.write_data_file(file_of({u"[可选组合链接]"_s, u"甲=http://a/?u="_s}));
        Services services = dir.services();
        services.fetch = held.fetcher();
        return services;
    }
};

// Removes the link `name` and adds it again with `address`, as the user does with the buttons.
void readd_link(LinkManagerWindow& manager, const QString& name, const QString& address) {
    // Ticks only the row whose key equals name and unticks every other row, so the removal touches
    // that link alone.
    for (int row = 0; row < manager.list_model().row_count(); ++row) {
        manager.list_model().set_ticked(row, lorvane::to_qstring(manager.list_model().key(row)) == name);
    }
    MessageBox::setNextAnswer(MessageBox::Ok);
    manager.remove_ticked_links();
    lorvane::test::name_box(manager).setText(name);
    lorvane::test::address_box(manager).setText(address);
    // Kept alive through add_link, so any dialog it opens is answered.
    ModalAnswerer answerer;
    manager.add_link(false);
}

} // namespace

// A check belongs to the address it fetched: the link's new address is not being checked until it is
// asked for, and the old answer neither stands for the new address nor clears what the row shows.
void LinkChecksTest::readdedUnderANewAddress_whileTheOldCheckRuns_asksAgainForTheNewAddress_andDropsTheOldAnswer() {
    HeldCheck check;
    // The structured binding works because HeldCheck's only data members are these three public
    // ones; adding a private data member would break it.
    auto& [dir, held, windows] = check;
    QCOMPARE(held.count(), 1);

    readd_link(windows.manager, u"甲"_s, u"http://a2/?u="_s);
    // The old fetch is still held, but the row under its new address shows nothing.
    QCOMPARE(statuses(windows.manager), QStringList{QString()});

    windows.manager.check_all_links();
    QCOMPARE(held.count(), 2);
    QCOMPARE(held.address(1), QByteArray("http://a2/?u="));
    QCOMPARE(statuses(windows.manager), QStringList{u"检测中..."_s});

    // The old address's answer leaves the new check running and stores nothing for 甲.
    held.answer(0, answer(200, "ok", 5));
    QCOMPARE(statuses(windows.manager), QStringList{u"检测中..."_s});
    QCOMPARE(stored_result(dir, "甲"), QString());
    QCOMPARE(windows.manager.checks_running(), 1);

    held.answer(1, answer(404, "no"));
    QCOMPARE(statuses(windows.manager), QStringList{u"失败 HTTP 404"_s});
    QCOMPARE(stored_result(dir, "甲"), u"-1|HTTP 404|"_s + stamp);
    QCOMPARE(windows.manager.checks_running(), 0);
}

// Put back as it was, the link is the one being checked: asking again starts nothing new, and the
// answer is its result.
void LinkChecksTest::readdedUnderTheSameAddress_whileItsCheckRuns_keepsThatCheck() {
    HeldCheck check;
    auto& [dir, held, windows] = check;
    QCOMPARE(held.count(), 1);

    // Put back at the same address, the row shows the running check again, and asking once more
    // starts no second fetch.
    readd_link(windows.manager, u"甲"_s, u"http://a/?u="_s);
    QCOMPARE(statuses(windows.manager), QStringList{u"检测中..."_s});
    windows.manager.check_all_links();
    QCOMPARE(held.count(), 1);

    held.answer(0, answer(200, "ok", 5));
    QCOMPARE(statuses(windows.manager), QStringList{u"正常(仅连通) 5毫秒"_s});
    QCOMPARE(stored_result(dir, "甲"), u"5|正常(仅连通)|"_s + stamp);
}

// With the file read-only, the first answer raises no box; a single save-failed box comes only
// after the last answer.
void LinkChecksTest::check_readOnlyFile_oneBoxOnceAllHaveAnswered() {
    DataDir dir;
    const Text file = file_of({u"[可选组合链接]"_s, u"甲=http://a/"_s, u"乙=http://b/"_s});
    QVERIFY(dir.write_data_file(file));
    QVERIFY(lorvane::test::make_read_only(dir));
    HeldFetches held;
    Services services = dir.services();
    services.fetch = held.fetcher();
    Windows windows(services);
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    windows.manager.check_all_links();
    held.answer(0, answer(200, "ok", 5));
    QCOMPARE(logged_boxes(recorder), QStringList());
    held.answer(1, answer(404, "no"));
    QCOMPARE(logged_boxes(recorder), QStringList{save_failed_box});
    // What was found still shows, though the file could not keep it.
    QCOMPARE(statuses(windows.manager), (QStringList{u"正常(仅连通) 5毫秒"_s, u"失败 HTTP 404"_s}));
    // The file keeps its bytes, though both results show.
    QCOMPARE(bytes(dir.read_data_file()), bytes(file));
}

// Every write of the data file is flushed to the disk: the answers of a hundred links timing out at
// the same moment must not cost a hundred writes while the window waits.
void LinkChecksTest::answersArrivingTogether_areStoredInOneWrite() {
    DataDir dir;
    QVERIFY(dir.write_data_file(
        file_of({u"[可选组合链接]"_s, u"甲=http://a/?u="_s, u"乙=http://b/?u="_s, u"丙=http://c/?u="_s})));
    HeldFetches held;
    Services services = dir.services();
    services.fetch = held.fetcher();
    Windows windows(services);
    windows.manager.check_all_links();
    // Counts the writes from here on, so writes made when the check started are not counted.
    const DataFileWrites writes(dir);

    held.answer_together(
        {{0, answer(200, "ok", 5)}, {1, answer(0, "", 4000, lorvane::HttpOutcome::timed_out)}, {2, answer(404, "no")}});
    QCOMPARE(writes.count(), 1);
    QCOMPARE(statuses(windows.manager), (QStringList{u"正常(仅连通) 5毫秒"_s, u"失败 超时"_s, u"失败 HTTP 404"_s}));
    QCOMPARE(stored_result(dir, "甲"), u"5|正常(仅连通)|"_s + stamp);
    QCOMPARE(stored_result(dir, "乙"), u"-1|超时|"_s + stamp);
    QCOMPARE(stored_result(dir, "丙"), u"-1|HTTP 404|"_s + stamp);
    QCOMPARE(windows.manager.checks_running(), 0);
}

// The sort puts working links by time, fastest first (30 before 900), then links without a result,
// then failures. The selector's stored index 2 stays on 新, which is still third afterwards.
void LinkChecksTest::sort_byResult_selectorKeepsItsLink() {
    DataDir dir;
    QVERIFY(
        dir.write_data_file(file_of({u"[可选组合链接]"_s, u"慢=http://a/"_s, u"坏=http://b/"_s, u"新=http://c/"_s,
                                     u"快=http://d/"_s, u"[组合框配置]"_s, u"默认选中项=2"_s, u"[链接检测]"_s,
                                     u"慢=900|正常|"_s + stamp, u"坏=-1|超时|"_s + stamp, u"快=30|正常|"_s + stamp})));
    Windows windows(dir);
    QCOMPARE(link_selector(windows.main).currentText(), u"新"_s);
    int announced = 0;
    // Counts linksChanged, which a sort sends once.
    QObject::connect(&windows.manager, &LinkManagerWindow::linksChanged, [&announced] { ++announced; });

    menu_action(windows.manager, u"按检测结果排序"_s)->trigger();
    QCOMPARE(announced, 1);
    QCOMPARE(bytes(dir.read_data_file()),
             bytes(file_of({u"[可选组合链接]"_s, u"快=http://d/"_s, u"慢=http://a/"_s, u"新=http://c/"_s,
                            u"坏=http://b/"_s, u"[组合框配置]"_s, u"默认选中项=2"_s, u"[链接检测]"_s,
                            u"慢=900|正常|"_s + stamp, u"坏=-1|超时|"_s + stamp, u"快=30|正常|"_s + stamp})));
    QCOMPARE(names(windows.manager), (QStringList{u"快"_s, u"慢"_s, u"新"_s, u"坏"_s}));
    QCOMPARE(statuses(windows.manager), (QStringList{u"正常 30毫秒"_s, u"正常 900毫秒"_s, QString(), u"失败 超时"_s}));
    QCOMPARE(link_selector(windows.main).currentText(), u"新"_s);

    // The fast one chosen: after its results change, sorting moves the index with it.
    QVERIFY(dir.data().write_entry(lorvane::gbk("组合框配置"), lorvane::gbk("默认选中项"), "0"));
    QVERIFY(dir.data().write_entry(lorvane::gbk("链接检测"), lorvane::gbk("快"), lorvane::gbk("-1|空响应|x")));
    windows.manager.sort_by_check_results();
    // Both failed ones keep their old order.
    QCOMPARE(names(windows.manager), (QStringList{u"慢"_s, u"新"_s, u"快"_s, u"坏"_s}));
    QCOMPARE(link_selector(windows.main).currentText(), u"快"_s);
    QCOMPARE(dir.data().read_entry(lorvane::gbk("组合框配置"), lorvane::gbk("默认选中项")), Text("2"));
}

// With the file read-only, the sort reports one save-failed box and leaves both the file and the
// list as they were, 坏 still before 快.
void LinkChecksTest::sort_readOnlyFile_reportsAndKeepsTheOrder() {
    DataDir dir;
    const Text file = file_of({u"[可选组合链接]"_s, u"坏=http://b/"_s, u"快=http://d/"_s, u"[链接检测]"_s,
                               u"坏=-1|超时|x"_s, u"快=30|正常|x"_s});
    QVERIFY(dir.write_data_file(file));
    QVERIFY(lorvane::test::make_read_only(dir));
    Windows windows(dir);
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    windows.manager.sort_by_check_results();
    QCOMPARE(logged_boxes(recorder), QStringList{save_failed_box});
    QCOMPARE(bytes(dir.read_data_file()), bytes(file));
    QCOMPARE(names(windows.manager), (QStringList{u"坏"_s, u"快"_s}));
}

void LinkChecksTest::playCheck_resultsKeptPerSite_besideTheLastResult_andShownForThePastedSite() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of({u"[可选组合链接]"_s, u"甲=http://a/?u="_s, u"乙=http://b/?u="_s})));
    Services services = dir.services();
    // The play check as the probe would answer: 甲 plays Tencent pages, 乙 shows "解析失败".
    QStringList checked;
    services.check_play = [&checked](const Text& address, QObject&, const lorvane::CheckDone& done) {
        checked << lorvane::to_qstring(address);
        done(address.starts_with("http://a/") ? LinkCheckResult{812, lorvane::gbk("正常"), {}}
                                              : LinkCheckResult{-1, lorvane::gbk("无视频(解析失败)"), {}});
    };
    // This local stamp hides the using-declared one and is formatted from fixed_moment.
    const QString stamp = lorvane::to_qstring(lorvane::format_timestamp(lorvane::test::fixed_moment));
    {
        Windows windows(services);
        windows.manager.set_pasted_text("https://v.qq.com/x/a.html");
        windows.manager.check_all_links();
        QTRY_COMPARE(statuses(windows.manager), (QStringList{u"正常 812毫秒"_s, u"失败 无视频(解析失败)"_s}));
    }
    QCOMPARE(checked, (QStringList{u"http://a/?u=https://v.qq.com/x/a.html"_s, u"http://b/?u=https://v.qq.com/x/a.html"_s}));
    // Results are stored twice: by link name under [链接检测], and by name@host of the pasted page
    // under [播放检测].
    QCOMPARE(bytes(dir.read_data_file()),
             bytes(file_of({u"[可选组合链接]"_s, u"甲=http://a/?u="_s, u"乙=http://b/?u="_s, u"[链接检测]"_s,
                            u"甲=812|正常|"_s + stamp, u"乙=-1|无视频(解析失败)|"_s + stamp, u"[播放检测]"_s,
                            u"甲@v.qq.com=812|正常|"_s + stamp, u"乙@v.qq.com=-1|无视频(解析失败)|"_s + stamp})));
    // Another site has no results yet; the same site's show again.
    Windows other(dir);
    // A site with no results under [播放检测] shows blank statuses.
    other.manager.set_pasted_text("https://www.iqiyi.com/v_1.html");
    QCOMPARE(statuses(other.manager), (QStringList{QString(), QString()}));
    // The host matches without regard to case: V.QQ.com shows the results stored for v.qq.com.
    other.manager.set_pasted_text("https://V.QQ.com/x/b.html");
    QCOMPARE(statuses(other.manager), (QStringList{u"正常 812毫秒"_s, u"失败 无视频(解析失败)"_s}));
}

QTEST_MAIN(LinkChecksTest)
#include "link_checks_test.moc"
