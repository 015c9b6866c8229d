// The links ranked for the pasted address's site: the marks of the selector's items, the arrow menu
// beside "组合全屏打开" and choosing from it, Ctrl+N, and the checks a pasted address starts (counted in
// the log of a scripted stand-in for lorvane-probe).

#include "data_file_writes.h"
#include "fake_probe.h"
#include "main_test_support.h"

#include "store/data_file.h"
#include "text/gbk.h"
#include "ui/kit/look.h"
#include "ui/kit/play_checker.h"
#include "ui/main/selector_box.h"

#include <QAction>
#include <QJsonArray>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using lorvane::MainWindow;
using lorvane::Services;
using lorvane::Text;
using lorvane::test::bytes;
using lorvane::test::control;
using lorvane::test::DataDir;
using lorvane::test::file_of;
using lorvane::test::show_and_activate;

namespace {

// Its host matches the `@v.qq.com` keys in `ranked_file`, so the results kept for that site apply
// to it.
const QString tencent_page = u"https://v.qq.com/x/cover/abc.html"_s;

// Formats a moment the way the window's stamps are formatted. It is used to write results of
// chosen ages before `fixed_moment`.
QString stamp_at(std::time_t moment) {
    return lorvane::to_qstring(lorvane::format_timestamp(moment));
}

// Five links with results for Tencent pages, and one for iQiyi; pastes start no checks.
QStringList ranked_file() {
    // Play results are kept as name@host = milliseconds|state|stamp, with -1 for a failed check. 新
    // has no result, and `默认选中项=1` selects 坏, the second item.
    return {u"[可选组合链接]"_s,
            u"慢=http://slow/?u="_s,
            u"坏=http://bad/?u="_s,
            u"快=http://fast/?u="_s,
            u"新=http://new/?u="_s,
            u"只通=http://ok/?u="_s,
            u"[组合框配置]"_s,
            u"默认选中项=1"_s,
            u"粘贴后自动检测=0"_s,
            u"[播放检测]"_s,
            u"慢@v.qq.com=900|正常|t"_s,
            u"坏@v.qq.com=-1|无视频|t"_s,
            u"快@v.qq.com=120|正常|t"_s,
            u"只通@v.qq.com=30|正常(仅连通)|t"_s,
            u"快@www.iqiyi.com=-1|超时|t"_s};
}

// Dereferenced without a check, so the button named `组合打开菜单按钮` must exist and have a menu.
QMenu& ranked_menu(const MainWindow& window) {
    return *control<QToolButton>(window, u"组合打开菜单按钮"_s)->menu();
}

// The menu's entries as shown, after the window filled it as it does when it opens.
QStringList menu_texts(MainWindow& window) {
    // Filled first, as the window does when the menu opens. Separators come out as "--".
    window.fill_ranked_menu();
    QStringList texts;
    for (const QAction* action : ranked_menu(window).actions()) {
        texts << (action->isSeparator() ? u"--"_s : action->text());
    }
    return texts;
}

// Entries read "name\tresult", so only the part before the tab is matched. An unknown name aborts
// the run.
QAction* menu_entry(MainWindow& window, const QString& name) {
    window.fill_ranked_menu();
    for (QAction* action : ranked_menu(window).actions()) {
        if (action->text().section(u'\t', 0, 0) == name) {
            return action;
        }
    }
    qFatal("no menu entry %s", qPrintable(name));
}

QString stored_default(const DataDir& dir) {
    return lorvane::to_qstring(dir.data().read_entry(lorvane::gbk("组合框配置"), lorvane::gbk("默认选中项")));
}

// The marks the selector's items carry, as "name mark-text".
QStringList marks(const MainWindow& window) {
    const QComboBox& selector = lorvane::test::link_selector(window);
    QStringList texts;
    for (int i = 0; i < selector.count(); ++i) {
        texts << selector.itemText(i) + u' ' + selector.itemData(i, lorvane::MarkedItemDelegate::mark_text_role).toString();
    }
    return texts;
}

} // namespace

class RankedLinksTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rankedMenu_listsEveryLinkForThePastedSite_data();
    void rankedMenu_listsEveryLinkForThePastedSite();
    void rankedMenu_ofALongList_showsTheBestAndCountsTheRest();
    void selectorItems_carryTheSitesMarks_theirTextsStayTheNames();
    void choosingFromTheMenu_opensAsACombine_recordIncluded_selectorShowsIt_defaultStays();
    void ctrlN_walksTheRanking_fromTheLinkUsedLast_defaultStays();
    // With the probe's stand-in, a shell script over Python, which the Windows side cannot start (and
    // the probe itself has no Windows build).
#ifndef _WIN32
    void paste_checksTheLinksWithoutAFreshResult_fourAtOnce_resultsWrittenInBatches();
    void paste_startsNoCheck_whenTheSettingIs0();
#endif

private:
    // Lives as long as the test object, so every test runs under it.
    lorvane::test::UtcZone utc_;
};

void RankedLinksTest::initTestCase() {
    lorvane::apply_program_look();
}

void RankedLinksTest::rankedMenu_listsEveryLinkForThePastedSite_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QStringList>("entries");
    const QString next = u"换一条线路"_s;
    // A full play comes before one that only connected, even when the connect-only one is faster:
    // 120 and 900 ms rank above 30 ms. Untested links come next, and failed ones last.
    QTest::newRow("Tencent") << tencent_page
                             << QStringList{next,
                                            u"--"_s,
                                            u"快\t正常 120毫秒"_s,
                                            u"慢\t正常 900毫秒"_s,
                                            u"只通\t正常(仅连通) 30毫秒"_s,
                                            u"新\t未检测"_s,
                                            u"坏\t失败 无视频"_s};
    // The site is taken from the address inside the share text. Untested links keep the list's
    // order, and 快's failure puts it last.
    QTest::newRow("share text of iQiyi")
        << u"【爱奇艺】《山海情》 https://www.iqiyi.com/v_19.html 复制打开"_s
        << QStringList{next, u"--"_s, u"慢\t未检测"_s, u"坏\t未检测"_s, u"新\t未检测"_s, u"只通\t未检测"_s, u"快\t失败 超时"_s};
    QTest::newRow("another site") << u"https://www.youku.com/v.html"_s
                                  << QStringList{next,         u"--"_s,       u"慢\t未检测"_s, u"坏\t未检测"_s,
                                                 u"快\t未检测"_s, u"新\t未检测"_s, u"只通\t未检测"_s};
}

void RankedLinksTest::rankedMenu_listsEveryLinkForThePastedSite() {
    QFETCH(QString, pasted);
    QFETCH(QStringList, entries);
    lorvane::test::RecordedWindow recorded(file_of(ranked_file()));
    MainWindow& window = recorded.window();
    window.set_pasted_address(pasted);
    QCOMPARE(menu_texts(window), entries);
    // The first entry carries Ctrl+N.
    QCOMPARE(ranked_menu(window).actions().value(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
}

void RankedLinksTest::rankedMenu_ofALongList_showsTheBestAndCountsTheRest() {
    QStringList lines{u"[可选组合链接]"_s};
    for (int i = 0; i < 45; ++i) {
        lines << u"线路%1=http://l%1/?u="_s.arg(i);
    }
    // The last link is the fastest: the ranking, not the list's order, decides who is shown.
    lines << u"[组合框配置]"_s << u"粘贴后自动检测=0"_s << u"[播放检测]"_s << u"线路44@v.qq.com=10|正常|t"_s;
    lorvane::test::RecordedWindow recorded(file_of(lines));
    MainWindow& window = recorded.window();
    window.set_pasted_address(tencent_page);
    const QStringList entries = menu_texts(window);
    // Two header entries, 40 links and one count line: 43 in all.
    QCOMPARE(entries.size(), 2 + 40 + 1);
    QCOMPARE(entries.value(2), u"线路44\t正常 10毫秒"_s);
    // 线路44 takes slot 2. The untested ones follow in list order, so slots 3 to 41 hold 线路0 to
    // 线路38.
    QCOMPARE(entries.value(41), u"线路38\t未检测"_s);
    // 45 − 40 = 5 links left out, 线路39 to 线路43. The count line cannot be chosen.
    QCOMPARE(entries.last(), u"……另有 5 条线路,见“默认链接设置”"_s);
    QVERIFY(!ranked_menu(window).actions().last()->isEnabled());
}

void RankedLinksTest::selectorItems_carryTheSitesMarks_theirTextsStayTheNames() {
    lorvane::test::RecordedWindow recorded(file_of(ranked_file()));
    MainWindow& window = recorded.window();
    window.set_pasted_address(tencent_page);
    // The marks keep the list's order, not the ranking. A failure reads 失败 and an untested link
    // gets an empty mark. Marks may arrive later, hence the retry.
    QTRY_COMPARE(marks(window), (QStringList{u"慢 900毫秒"_s, u"坏 失败"_s, u"快 120毫秒"_s, u"新 "_s, u"只通 30毫秒"_s}));
    // The selector's text stays the name, not the name with its mark.
    QCOMPARE(lorvane::test::link_selector(window).currentText(), u"坏"_s);
    window.set_pasted_address(u"https://www.iqiyi.com/v_19.html"_s);
    QTRY_COMPARE(marks(window), (QStringList{u"慢 "_s, u"坏 "_s, u"快 失败"_s, u"新 "_s, u"只通 "_s}));
}

void RankedLinksTest::choosingFromTheMenu_opensAsACombine_recordIncluded_selectorShowsIt_defaultStays() {
    lorvane::test::BoxWatch boxes;
    lorvane::test::RecordedWindow recorded(file_of(ranked_file()));
    MainWindow& window = recorded.window();
    window.set_pasted_address(tencent_page);
    // The menu opens through 慢 at once, yet the stored default stays 1.
    menu_entry(window, u"慢"_s)->trigger();
    QCOMPARE(recorded.opened(), QByteArrayList{"http://slow/?u=https://v.qq.com/x/cover/abc.html"});
    QCOMPARE(lorvane::test::link_selector(window).currentText(), u"慢"_s);
    // The opening's record is written after the opening itself, so the test waits for pending
    // openings to reach 0 before reading the file.
    QTRY_COMPARE(window.pending_openings(), 0);
    const QString file = lorvane::to_qstring(recorded.dir().data().read_text());
    QVERIFY2(file.contains(u"[历史记录]\r\n"_s) && file.contains(u"秒=|https://v.qq.com/x/cover/abc.html\r\n"_s),
             qPrintable(file));
    QCOMPARE(stored_default(recorded.dir()), u"1"_s);
    QVERIFY(boxes.texts().isEmpty());

    // With nothing pasted, it says so as a combine does, and opens nothing.
    window.set_pasted_address(QString());
    // With no address, the one message box appears and the count of openings stays at 1.
    menu_entry(window, u"快"_s)->trigger();
    QCOMPARE(recorded.opened().size(), 1);
    QCOMPARE(boxes.texts(), QStringList{u"没有可供组合的链接!"_s});
}

void RankedLinksTest::ctrlN_walksTheRanking_fromTheLinkUsedLast_defaultStays() {
    lorvane::test::BoxWatch boxes;
    lorvane::test::RecordedWindow recorded(file_of(ranked_file()));
    MainWindow& window = recorded.window();
    // The window must be active for the key click on the edit box to count.
    QVERIFY(show_and_activate(window));
    window.set_pasted_address(tencent_page);
    const auto ctrl_n = [&window] { QTest::keyClick(&lorvane::test::address_edit(window), Qt::Key_N, Qt::ControlModifier); };
    const QByteArray page = "https://v.qq.com/x/cover/abc.html";
    // Nothing opened yet: the selector's 坏 (last in the ranking) counts as used, and the first follows.
    QStringList shown;
    for (int i = 0; i < 6; ++i) {
        ctrl_n();
        shown << lorvane::test::link_selector(window).currentText();
    }
    // Six presses walk the whole ranking and wrap back to 快. Each press opens the link it selects.
    QCOMPARE(shown, (QStringList{u"快"_s, u"慢"_s, u"只通"_s, u"新"_s, u"坏"_s, u"快"_s}));
    QCOMPARE(recorded.opened(), (QByteArrayList{"http://fast/?u=" + page, "http://slow/?u=" + page, "http://ok/?u=" + page,
                                                "http://new/?u=" + page, "http://bad/?u=" + page, "http://fast/?u=" + page}));
    // "组合全屏打开" opens the default link; the next link is the one after it.
    lorvane::test::combine_button(window).click();
    ctrl_n();
    QCOMPARE(recorded.opened().mid(6), (QByteArrayList{"http://bad/?u=" + page, "http://fast/?u=" + page}));
    QCOMPARE(stored_default(recorded.dir()), u"1"_s);
    QTRY_COMPARE(window.pending_openings(), 0);
    QVERIFY(boxes.texts().isEmpty());
}

#ifndef _WIN32
void RankedLinksTest::paste_checksTheLinksWithoutAFreshResult_fourAtOnce_resultsWrittenInBatches() {
    const lorvane::test::FakeProbe probe(
        QJsonObject{{u"mode"_s, u"answer"_s},
                    {u"answers"_s, QJsonArray{lorvane::test::probe_answer(u"bad"_s, u"no-video"_s, 0, u"解析失败"_s, 100),
                                              lorvane::test::probe_answer(u"/"_s, u"plays"_s, 640, {}, 100)}}});
    DataDir dir;
    const std::time_t now = lorvane::test::fixed_moment;
    QStringList lines{u"[可选组合链接]"_s};
    for (int i = 0; i < 10; ++i) {
        lines << u"链路%1=http://127.0.0.1:9/%2/?u="_s.arg(i).arg(i == 3 ? u"bad"_s : QString::number(i));
    }
    // There is no `粘贴后自动检测` entry here, so the paste starts checks. 链路0 has a fresh result and is
    // skipped, 链路1's result is old, and 链路2 has none for v.qq.com: nine of ten are checked.
    lines << u"[播放检测]"_s << u"链路0@v.qq.com=50|正常|"_s + stamp_at(now - 3600)  // fresh: not checked again
          << u"链路1@v.qq.com=50|正常|"_s + stamp_at(now - 2 * 86400)                 // a day old: checked
          << u"链路2@www.iqiyi.com=50|正常|"_s + stamp_at(now - 60);                    // another site: checked
    QVERIFY(dir.write_data_file(file_of(lines)));
    lorvane::BackgroundFetcher fetcher;
    lorvane::ProbeClient client(probe.path(), fetcher.as_fetcher());
    Services services = dir.services();
    services.check_play = client.as_play_check();
    // Counts the writes to the data file from here on.
    const lorvane::test::DataFileWrites writes(dir);
    MainWindow window(services);
    window.set_pasted_address(tencent_page);
    QTRY_COMPARE(probe.asked().size(), 9);
    QTRY_COMPARE(window.auto_checks_pending(), 0);
    QTRY_COMPARE(marks(window).value(3), u"链路3 失败"_s);
    // 链路1 is asked first: it is the first link in the list's order that needs a check.
    QCOMPARE(probe.asked().value(0), u"http://127.0.0.1:9/1/?u=https://v.qq.com/x/cover/abc.html"_s);
    QVERIFY(!probe.asked().contains(u"http://127.0.0.1:9/0/?u=https://v.qq.com/x/cover/abc.html"_s));
    // The checks run in parallel, but never more than four at a time.
    QCOMPARE(probe.most_in_hand(), 4);
    // Nine results, not nine writes.
    const int written = writes.count();
    QVERIFY2(written >= 1 && written <= 3, qPrintable(QString::number(written)));
    const lorvane::DataFile data = dir.data();
    const QString stamp = stamp_at(now);
    const auto site = [&data](const char* key) {
        return lorvane::to_qstring(data.read_entry(lorvane::gbk("播放检测"), lorvane::gbk(key)));
    };
    // Results not rechecked keep their old stamps, including 链路2's result for the other site.
    QCOMPARE(site("链路0@v.qq.com"), u"50|正常|"_s + stamp_at(now - 3600));
    QCOMPARE(site("链路1@v.qq.com"), u"640|正常|"_s + stamp);
    QCOMPARE(site("链路3@v.qq.com"), u"-1|无视频(解析失败)|"_s + stamp);
    QCOMPARE(site("链路2@www.iqiyi.com"), u"50|正常|"_s + stamp_at(now - 60));
    // The result is also written under `链接检测`, keyed by the link's name alone.
    QCOMPARE(lorvane::to_qstring(data.read_entry(lorvane::gbk("链接检测"), lorvane::gbk("链路9"))), u"640|正常|"_s + stamp);
    QCOMPARE(marks(window).value(9), u"链路9 640毫秒"_s);

    // The same address again: every link has a fresh result now.
    window.set_pasted_address(tencent_page + u"?again"_s);
    // A fixed wait, since the test must show that nothing happens: no new check, because every
    // result for the host is now fresh.
    QTest::qWait(600);
    QCOMPARE(probe.asked().size(), 9);
}

void RankedLinksTest::paste_startsNoCheck_whenTheSettingIs0() {
    const lorvane::test::FakeProbe probe(QJsonObject{
        {u"mode"_s, u"answer"_s}, {u"answers"_s, QJsonArray{lorvane::test::probe_answer(u"/"_s, u"plays"_s, 640)}}});
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of({u"[可选组合链接]"_s, u"甲=http://127.0.0.1:9/a/?u="_s, u"乙=http://127.0.0.1:9/b/?u="_s,
                                         u"[组合框配置]"_s, u"粘贴后自动检测=0"_s, u"[播放检测]"_s,
                                         u"乙@v.qq.com=-1|超时|t"_s})));
    lorvane::BackgroundFetcher fetcher;
    lorvane::ProbeClient client(probe.path(), fetcher.as_fetcher());
    Services services = dir.services();
    services.check_play = client.as_play_check();
    MainWindow window(services);
    window.set_pasted_address(tencent_page);
    // The paste has been seen: the marks follow its site.
    QTRY_COMPARE(marks(window), (QStringList{u"甲 "_s, u"乙 失败"_s}));
    QCOMPARE(window.auto_checks_pending(), 0);
    QCOMPARE(client.starts(), 0);
    QVERIFY(probe.log().isEmpty());
}
#endif

QTEST_MAIN(RankedLinksTest)
#include "ranked_links_test.moc"
