// Lists that stay fresh, through the link manager against the local servers: an import from an address
// (through the import dialog's button, and the limits a list is fetched within), the subscription
// dialog's three buttons, updates merged in one write each, a list that stops answering, a link a list
// dropped shown as such, and the update at start-up of the subscriptions that are due.

#include "data_dir.h"
#include "links_test_support.h"
#include "served_links.h"

#include "app/wiring.h"
#include "store/subscription.h"
#include "text/gbk.h"
#include "ui/kit/background_fetcher.h"
#include "ui/kit/look.h"
#include "ui/links/subscription_dialog.h"
#include "ui/links/subscription_updater.h"
#include "ui/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include <functional>
#include <string>

using namespace Qt::Literals::StringLiterals;
using lorvane::BackgroundFetcher;
using lorvane::LinkManagerWindow;
using lorvane::MessageBox;
using lorvane::Services;
using lorvane::SubscriptionDialog;
using lorvane::SubscriptionUpdater;
using lorvane::Text;
using lorvane::test::bytes;
using lorvane::test::DataDir;
using lorvane::test::DataFileWrites;
using lorvane::test::file_of;
using lorvane::test::items_of;
using lorvane::test::link_selector;
using lorvane::test::local_settings;
using lorvane::test::logged_boxes;
using lorvane::test::menu_action;
using lorvane::test::ModalAnswerer;
using lorvane::test::servers;
using lorvane::test::stamp;
using lorvane::test::statuses;
using lorvane::test::Windows;

namespace {

// A list that stays silent is given up after two seconds.
constexpr long list_stall_s = 2;

// Fetches synchronously and keeps only the body. It is used for the local servers' control and
// counter addresses, apart from the BackgroundFetcher the tests exercise.
std::string blocking_get(const std::string& path) {
    return lorvane::fetch_page(servers().http(path)).value;
}

// Serves `body` (UTF-8) at the list address of `key` from now on.
void serve_list(const QString& key, const QString& body) {
    // The body is percent-encoded from UTF-8, so Chinese names, braces, quotes and '&' arrive as
    // one query value. The key is not encoded, so it must be a plain word. The server's reply
    // "stored" confirms the list is in place before any fetch.
    const std::string path =
        "/set-list?key=" + key.toStdString() + "&body=" + body.toUtf8().toPercentEncoding().toStdString();
    QCOMPARE(blocking_get(path), std::string("stored"));
}

// Returns how often the server has been asked for this key's list. Tests use it to tell a fetch
// from none: 1 after the first update, 2 after "立即更新", 0 for a fresh subscription. std::stoi
// throws on a reply that is not a number.
int list_requests(const QString& key) {
    return std::stoi(blocking_get("/list-requests/" + key.toStdString()));
}

// Where the server hands out what serve_list stored under `key`. Tests use this one string both as
// the fetch target and as the subscription's key in the data file.
QString list_address(const QString& key) {
    return QString::fromStdString(servers().http("/list/" + key.toStdString()));
}

QString json_list(const QStringList& names_and_addresses) {
    QStringList entries;
    for (qsizetype i = 0; i + 1 < names_and_addresses.size(); i += 2) {
        entries << u"{\"name\": \""_s + names_and_addresses[i] + u"\", \"url\": \""_s + names_and_addresses[i + 1] +
                       u"\"}"_s;
    }
    return u"{\"list\": ["_s + entries.join(u", "_s) + u"], \"platformlist\": []}"_s;
}

// Builds the text logged_boxes produces for an information box titled 信息：, so expected boxes read
// as plain messages.
QString info(const QString& text) {
    return u"information: "_s + text + u" [信息：]"_s;
}

// The subscription dialog's rows as "address|last update|links|last error".
QStringList rows_of(const QTableWidget& list) {
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list.columnCount(); ++column) {
            cells << (list.item(row, column) ? list.item(row, column)->text() : QString());
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// Finds the dialog's table by its object name; the tests rely on that name staying 订阅列表.
QTableWidget& subscription_list(const SubscriptionDialog& dialog) {
    return *lorvane::test::control<QTableWidget>(dialog, u"订阅列表"_s);
}

// A program folder with the services of the program: the real fetcher, over the local servers.
struct Program {
    // Members are built in declaration order, so `dir` exists before `dir.services()` runs. The
    // body then points `services.fetch` at the real background fetcher. A data file that cannot be
    // written stops the whole run through qFatal rather than failing one test.
    explicit Program(const QStringList& lines) {
        if (!dir.write_data_file(file_of(lines))) {
            qFatal("cannot write the data file");
        }
        services.fetch = fetcher.as_fetcher();
    }

    DataDir dir;
    // The two-second stall limit keeps the silent-server test far inside the 30-second waits
    // below.
    BackgroundFetcher fetcher{local_settings(list_stall_s)};
    Services services = dir.services();
};

// Runs `answer` on the next modal window of type `Window`, once it is up.
template <typename Window> void answer_next(std::function<void(Window&)> answer) {
    // The closure holds a shared_ptr to itself, so each copy handed to singleShot can reschedule
    // the same function. It polls every 10 ms until a modal of type Window is active, then answers
    // once.
    const auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [answer, attempt] {
        if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
            answer(*window);
        } else {
            QTimer::singleShot(10, *attempt);
        }
    };
    // A zero delay runs the first check as soon as an event loop spins. That is usually the
    // modal's own loop, entered by the call that opens it.
    QTimer::singleShot(0, *attempt);
}

} // namespace

// Each test builds its own Program and Windows. The tests share only the local servers, which keep
// lists and request counts per key, so each test serves under its own key.
class SubscriptionsTest : public QObject {
    Q_OBJECT

private slots:
    // Applies the program's look once, before any window in any test is created.
    void initTestCase() { lorvane::apply_program_look(); }
    void importFromAddress_throughTheImportDialog_importsTheListByTheImportRules();
    void importFromAddress_withinTheLimitsOfAList_data();
    void importFromAddress_withinTheLimitsOfAList();
    void importFromAddress_notAWebAddress_fetchesNothing();
    void subscribe_firstUpdateAddsTheListInOneWrite_andTheDialogShowsIt();
    void subscribe_refusedAddresses_sayWhy();
    void update_listStopsAnswering_keepsTheLinksAndShowsTheErrorWithoutABox();
    void update_dropsALink_itsStatusSaysSo_andTheLinkStays();
    void removeSubscription_keepsItsLinks();
    void contextMenu_opensTheSubscriptionDialog();
    void startUp_updatesTheStaleSubscriptionAndNotTheFreshOne();
};

// The answers are nested. The input-dialog poll starts before the file dialog's
// import-from-address button is pressed, so it is already waiting when the address dialog opens.
// The list's 甲 has a new address, so it is added as "甲 (2)". 重复 repeats an existing address and is
// skipped, giving "导入 1 条,跳过 1 条".
void SubscriptionsTest::importFromAddress_throughTheImportDialog_importsTheListByTheImportRules() {
    Program program({u"[可选组合链接]"_s, u"甲=https://a.example/?u="_s});
    serve_list(u"dialog"_s, json_list({u"甲"_s, u"https://b.example/?u="_s, u"重复"_s, u"https://a.example/?u="_s}));
    Windows windows(program.services);
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    answer_next<QFileDialog>([](QFileDialog& dialog) {
        answer_next<QInputDialog>([](QInputDialog& address) {
            QCOMPARE(address.objectName(), u"导入网址对话框"_s);
            address.setTextValue(list_address(u"dialog"_s));
            address.accept();
        });
        lorvane::test::control<QPushButton>(dialog, u"从网址导入按钮"_s)->click();
    });
    // trigger() returns only after the file dialog's modal loop ends, which happens through the
    // callbacks above.
    menu_action(windows.manager, u"导入链接..."_s)->trigger();
    // The dialogs have closed; the list arrives in the background.
    QTRY_COMPARE(logged_boxes(recorder).size(), 1);
    QCOMPARE(logged_boxes(recorder), QStringList{info(u"导入 1 条,跳过 1 条(重复或无效)。"_s)});
    QCOMPARE(bytes(program.dir.read_data_file()),
             bytes(file_of({u"[可选组合链接]"_s, u"甲=https://a.example/?u="_s, u"甲 (2)=https://b.example/?u="_s})));
    QCOMPARE(items_of(link_selector(windows.main)), (QStringList{u"甲"_s, u"甲 (2)"_s}));
}

// serve_list runs before the rows are added, so all rows find the "limits" list served. Five
// redirects are followed and six refused. 2 MiB is 2097152 bytes, so 2097153 is one byte over. A
// missing list gives HTTP 404.
void SubscriptionsTest::importFromAddress_withinTheLimitsOfAList_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("box");
    const QString list = json_list({u"乙"_s, u"https://b.example/?u="_s});
    serve_list(u"limits"_s, list);
    QTest::newRow("five redirects") << u"/chain?n=5&key=limits"_s << QStringList{u"乙=https://b.example/?u="_s}
                                    << u"导入 1 条,跳过 0 条(重复或无效)。"_s;
    QTest::newRow("six redirects") << u"/chain?n=6&key=limits"_s << QStringList()
                                   << u"导入失败,无法获取列表:重定向超过 5 次"_s;
    QTest::newRow("over 2 MiB") << u"/bytes?n=2097153"_s << QStringList() << u"导入失败,无法获取列表:列表超过 2 MiB"_s;
    QTest::newRow("not found") << u"/list/nothing-here"_s << QStringList() << u"导入失败,无法获取列表:HTTP 404"_s;
}

// In every failed row `added` is empty, so the data file must come back byte for byte as stored.
void SubscriptionsTest::importFromAddress_withinTheLimitsOfAList() {
    QFETCH(QString, path);
    QFETCH(QStringList, added);
    QFETCH(QString, box);
    const QStringList stored{u"[可选组合链接]"_s, u"甲=https://a.example/?u="_s};
    Program program(stored);
    Windows windows(program.services);
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    // servers().http("") gives the servers' base address, and the row's path is appended to it.
    windows.manager.import_links_from_address(lorvane::from_qstring(QString::fromStdString(servers().http(""))) +
                                              lorvane::from_qstring(path));
    // The import counts as running as soon as the call returns, before anything has arrived.
    QCOMPARE(windows.manager.address_imports_running(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(windows.manager.address_imports_running(), 0, 30000);
    QCOMPARE(logged_boxes(recorder), QStringList{info(box)});
    QCOMPARE(bytes(program.dir.read_data_file()), bytes(file_of(stored + added)));
}

// An ftp address is refused with a box before any request is queued: the fetcher has nothing
// pending and no import is counted.
void SubscriptionsTest::importFromAddress_notAWebAddress_fetchesNothing() {
    Program program({u"[可选组合链接]"_s});
    Windows windows(program.services);
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    windows.manager.import_links_from_address("ftp://lists.example/a.json");
    QCOMPARE(logged_boxes(recorder), QStringList{info(u"请输入以 http:// 或 https:// 开头的网址。"_s)});
    QCOMPARE(program.fetcher.pending(), 0);
    QCOMPARE(windows.manager.address_imports_running(), 0);
}

// The existing 甲 has a different address, so the list's 甲 becomes "甲 (2)". [链接来源] records the
// subscription as the origin of both added links. The subscription's value reads
// "time|links|error", here "stamp|2|".
void SubscriptionsTest::subscribe_firstUpdateAddsTheListInOneWrite_andTheDialogShowsIt() {
    Program program({u"[可选组合链接]"_s, u"甲=https://other.example/"_s});
    serve_list(u"first"_s, json_list({u"甲"_s, u"https://a.example/"_s, u"乙"_s, u"https://b.example/"_s}));
    Windows windows(program.services);
    const MessageBox::Recorder recorder;
    SubscriptionDialog dialog(program.services, windows.manager.subscription_updater(), windows.manager);
    const DataFileWrites writes(program.dir);

    QVERIFY(dialog.add_subscription_address(lorvane::from_qstring(list_address(u"first"_s))));
    QCOMPARE(writes.count(), 1); // the subscription itself
    // Right after adding, the row shows 更新中... with 0 links, because the list has not yet arrived.
    QCOMPARE(rows_of(subscription_list(dialog)), QStringList{list_address(u"first"_s) + u"|更新中...|0|"_s});
    QTRY_COMPARE_WITH_TIMEOUT(windows.manager.subscription_updater().updates_running(), 0, 30000);
    QCOMPARE(writes.count(), 1); // the whole update
    QCOMPARE(rows_of(subscription_list(dialog)), QStringList{list_address(u"first"_s) + u"|"_s + stamp + u"|2|"_s});
    const QString origin = u"="_s + list_address(u"first"_s);
    QCOMPARE(bytes(program.dir.read_data_file()),
             bytes(file_of({u"[可选组合链接]"_s, u"甲=https://other.example/"_s, u"甲 (2)=https://a.example/"_s,
                            u"乙=https://b.example/"_s, u"[链接订阅]"_s,
                            list_address(u"first"_s) + u"="_s + stamp + u"|2|"_s, u"[链接来源]"_s, u"甲 (2)"_s + origin,
                            u"乙"_s + origin})));
    QCOMPARE(lorvane::test::rows_of(windows.manager.list_model()),
             (QStringList{u"1|甲|https://other.example/"_s, u"2|甲 (2)|https://a.example/"_s,
                          u"3|乙|https://b.example/"_s}));
    QCOMPARE(items_of(link_selector(windows.main)), (QStringList{u"甲"_s, u"甲 (2)"_s, u"乙"_s}));
    // One request for the first update, so adding the subscription fetched the list exactly once.
    QCOMPARE(list_requests(u"first"_s), 1);

    // "立即更新" again: nothing new, nothing added twice.
    lorvane::test::control<QPushButton>(dialog, u"立即更新按钮"_s)->click();
    // The second update fetches again (2 requests) but adds no rows: names and addresses already
    // present are not added again. No box is shown.
    QTRY_COMPARE_WITH_TIMEOUT(windows.manager.subscription_updater().updates_running(), 0, 30000);
    QCOMPARE(list_requests(u"first"_s), 2);
    QCOMPARE(windows.manager.list_model().row_count(), 3);
    QCOMPARE(logged_boxes(recorder), QStringList());
}

void SubscriptionsTest::subscribe_refusedAddresses_sayWhy() {
    Program program({u"[链接订阅]"_s, list_address(u"taken"_s) + u"=|0|"_s});
    Windows windows(program.services);
    SubscriptionDialog dialog(program.services, windows.manager.subscription_updater(), windows.manager);
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    QVERIFY(!dialog.add_subscription_address("https://lists.example/get?format=json"));
    QVERIFY(!dialog.add_subscription_address("lists.example/a.json"));
    QVERIFY(!dialog.add_subscription_address(lorvane::from_qstring(list_address(u"taken"_s))));
    QCOMPARE(logged_boxes(recorder),
             (QStringList{info(u"订阅地址中不能有“=”:数据文件的键放不下它。"_s),
                          info(u"订阅地址须以 http:// 或 https:// 开头。"_s), info(u"这个订阅已经在列表中。"_s)}));
    QCOMPARE(program.fetcher.pending(), 0);
    QCOMPARE(dialog.listed_addresses().size(), std::size_t{1});
}

// The only change expected in the file is "|1|" becoming "|1|超时", written as GBK bytes. "|1|"
// occurs once in `before`, in the subscription's value, so the byte replace touches only that. The
// update time stays as it was.
void SubscriptionsTest::update_listStopsAnswering_keepsTheLinksAndShowsTheErrorWithoutABox() {
    // The subscription's server accepts and never answers: the update gives up after the stall time.
    const QString silent = QString::fromStdString(servers().http("/silent"));
    Program program({u"[可选组合链接]"_s, u"甲=https://a.example/"_s, u"[链接订阅]"_s, silent + u"=2020年6月10日|1|"_s,
                     u"[链接来源]"_s, u"甲="_s + silent});
    const Text before = program.dir.read_data_file();
    Windows windows(program.services);
    const MessageBox::Recorder recorder;
    SubscriptionDialog dialog(program.services, windows.manager.subscription_updater(), windows.manager);
    dialog.update_now();
    // While the update runs, the link count stays at the stored 1 and only the time column
    // changes.
    QCOMPARE(rows_of(subscription_list(dialog)), QStringList{silent + u"|更新中...|1|"_s});
    QTRY_COMPARE_WITH_TIMEOUT(windows.manager.subscription_updater().updates_running(), 0, 30000);
    QCOMPARE(rows_of(subscription_list(dialog)), QStringList{silent + u"|2020年6月10日|1|超时"_s});
    QCOMPARE(bytes(program.dir.read_data_file()),
             bytes(before).replace(QByteArray("|1|"), lorvane::test::bytes(lorvane::gbk("|1|超时"))));
    QCOMPARE(lorvane::test::rows_of(windows.manager.list_model()), QStringList{u"1|甲|https://a.example/"_s});
    QCOMPARE(logged_boxes(recorder), QStringList());
}

// The first update adds 甲 and 乙 with empty statuses. The list is then served without 乙, and the
// next update keeps 乙 as row 3 but marks it 订阅中已移除. The subscription's count drops to 1.
void SubscriptionsTest::update_dropsALink_itsStatusSaysSo_andTheLinkStays() {
    Program program({u"[可选组合链接]"_s, u"自己的=https://own.example/"_s});
    serve_list(u"drops"_s, json_list({u"甲"_s, u"https://a.example/"_s, u"乙"_s, u"https://b.example/"_s}));
    Windows windows(program.services);
    SubscriptionDialog dialog(program.services, windows.manager.subscription_updater(), windows.manager);
    QVERIFY(dialog.add_subscription_address(lorvane::from_qstring(list_address(u"drops"_s))));
    QTRY_COMPARE_WITH_TIMEOUT(windows.manager.subscription_updater().updates_running(), 0, 30000);
    QCOMPARE(statuses(windows.manager), (QStringList{QString(), QString(), QString()}));

    serve_list(u"drops"_s, json_list({u"甲"_s, u"https://a.example/"_s}));
    const DataFileWrites writes(program.dir);
    dialog.update_now();
    QTRY_COMPARE_WITH_TIMEOUT(windows.manager.subscription_updater().updates_running(), 0, 30000);
    QCOMPARE(writes.count(), 1);
    QCOMPARE(
        lorvane::test::rows_of(windows.manager.list_model()),
        (QStringList{u"1|自己的|https://own.example/"_s, u"2|甲|https://a.example/"_s, u"3|乙|https://b.example/"_s}));
    QCOMPARE(statuses(windows.manager), (QStringList{QString(), QString(), u"订阅中已移除"_s}));
    QCOMPARE(rows_of(subscription_list(dialog)), QStringList{list_address(u"drops"_s) + u"|"_s + stamp + u"|1|"_s});

    // A manager opened later reads the same from the file; removing the link stays the user's choice.
    LinkManagerWindow later(program.services, windows.main);
    QCOMPARE(statuses(later), (QStringList{QString(), QString(), u"订阅中已移除"_s}));
}

// Deleting the subscription drops its entry, its [链接来源] lines and its [订阅中已移除] lines, but not the
// link 甲. The three section headers stay, now empty.
void SubscriptionsTest::removeSubscription_keepsItsLinks() {
    const QString address = list_address(u"removed"_s);
    Program program({u"[可选组合链接]"_s, u"甲=https://a.example/"_s, u"[链接订阅]"_s, address + u"=2020年6月16日|1|"_s,
                     u"[链接来源]"_s, u"甲="_s + address, u"[订阅中已移除]"_s, u"甲=https://a.example/"_s});
    Windows windows(program.services);
    SubscriptionDialog dialog(program.services, windows.manager.subscription_updater(), windows.manager);
    QTableWidget& list = subscription_list(dialog);
    // The delete button acts on the selected row, so row 0 is selected first.
    list.selectRow(0);
    lorvane::test::control<QPushButton>(dialog, u"删除订阅按钮"_s)->click();
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(bytes(program.dir.read_data_file()),
             bytes(file_of({u"[可选组合链接]"_s, u"甲=https://a.example/"_s, u"[链接订阅]"_s, u"[链接来源]"_s,
                            u"[订阅中已移除]"_s})));
}

// The dialog opens modally from the context menu. The callback copies its rows and button texts
// into locals captured by reference, then rejects it. trigger() returns after the dialog closes,
// so the comparisons below see the copies.
void SubscriptionsTest::contextMenu_opensTheSubscriptionDialog() {
    const QString address = list_address(u"menu"_s);
    Program program({u"[链接订阅]"_s, address + u"=2020年6月16日|4|HTTP 404"_s});
    Windows windows(program.services);
    QStringList shown;
    QStringList buttons;
    answer_next<SubscriptionDialog>([&](SubscriptionDialog& dialog) {
        shown = rows_of(subscription_list(dialog));
        for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
            buttons << button->text();
        }
        dialog.reject();
    });
    menu_action(windows.manager, u"订阅管理..."_s)->trigger();
    QCOMPARE(shown, QStringList{address + u"|2020年6月16日|4|HTTP 404"_s});
    // findChildren lists the buttons in the order the dialog created them.
    QCOMPARE(buttons, (QStringList{u"添加订阅"_s, u"删除订阅"_s, u"立即更新"_s}));
}

// A stale subscription (two days old) and a fresh one (five minutes old) are both served. Only the
// stale list may be requested at start-up; the fresh list's 不该有 must never reach the selector.
void SubscriptionsTest::startUp_updatesTheStaleSubscriptionAndNotTheFreshOne() {
    const QString stale = list_address(u"stale"_s);
    const QString fresh = list_address(u"fresh"_s);
    serve_list(u"stale"_s, json_list({u"新"_s, u"https://new.example/"_s}));
    serve_list(u"fresh"_s, json_list({u"不该有"_s, u"https://fresh.example/"_s}));
    // fixed_moment is 2020年6月17日9时5分3秒: the stale one is two days old, the fresh one five minutes.
    Program program({u"[可选组合链接]"_s, u"甲=https://a.example/"_s, u"[链接订阅]"_s,
                     stale + u"=2020年6月15日9时|1|"_s, fresh + u"=2020年6月17日9时|1|"_s});
    const MessageBox::Recorder recorder;
    lorvane::MainWindow main(program.services);
    SubscriptionUpdater updater(program.services);
    QSignalSpy finished(&updater, &SubscriptionUpdater::updateFinished);
    lorvane::update_subscriptions_at_start(main, updater);
    // Nothing is asked for before the event loop runs, after the window has shown.
    QCOMPARE(updater.updates_running(), 0);
    main.show();
    // Waits for both the finish signal and the running count reaching 0. Exactly one
    // updateFinished then shows the fresh subscription was not updated.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0 && updater.updates_running() == 0, 30000);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(list_requests(u"stale"_s), 1);
    QCOMPARE(list_requests(u"fresh"_s), 0);
    QCOMPARE(items_of(link_selector(main)), (QStringList{u"甲"_s, u"新"_s}));
    QCOMPARE(logged_boxes(recorder), QStringList());
}

// QTEST_MAIN creates the QApplication and runs each private slot in declaration order, with
// initTestCase first.
QTEST_MAIN(SubscriptionsTest)
#include "subscriptions_test.moc"
