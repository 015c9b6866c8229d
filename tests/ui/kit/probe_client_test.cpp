// The main program's side of the play check: lorvane-probe started when a check is asked for, its
// answers read as results, and today's HTTP check where the probe is missing, refuses to run without
// a sandbox or stops answering. The probe here is a script (fake_probe.py) that answers as each test
// says; the fallback's fetcher is the test's own, so nothing leaves the process but the script.

#include "fake_probe.h"

#include "store/play_check.h"
#include "text/gbk.h"
#include "ui/kit/play_checker.h"
#include "ui/kit/widget_text.h"

#include <QJsonArray>
#include <QObject>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using lorvane::test::probe_answer;

namespace lorvane {
namespace {

// The fallback: answers at once as a page of `status` with a body that took `elapsed_ms`, and counts.
struct CountingFetcher {
    // A completed 200 answer counts as alive, so with the default 37 ms the fallback's status
    // reads "正常(仅连通) 37毫秒", as the tests compare.
    long status = 200;
    std::int64_t elapsed_ms = 37;
    // The lambda below captures a copy of the whole struct, so a plain int would be counted in the
    // copy held by the client; the shared pointer lets the test's own object see every fetch made
    // through any fetcher it handed out.
    std::shared_ptr<int> fetches = std::make_shared<int>(0);

    // The status and elapsed time are copied when the fetcher is made, so changing them later
    // reaches only fetchers made afterwards; since done runs inside the call, a fallback result is
    // in hand before check returns.
    PageFetcher fetcher() const {
        return [*this](const Text&, QObject&, const PageFetcher::Done& done) {
            ++*fetches;
            HttpResponse answer;
            answer.outcome = HttpOutcome::completed;
            answer.status = status;
            answer.body.value = "<html>page</html>";
            answer.elapsed_ms = elapsed_ms;
            done(answer);
        };
    }
};

// Renders a result as the list would show it, so the tests compare the visible text rather than
// the result's fields.
QString status_of(const std::optional<LinkCheckResult>& result) {
    return to_qstring(check_status_text(result));
}

// The fake probe's setup for answering checks with the given verdicts.
QJsonObject answering(const QJsonArray& answers) {
    return QJsonObject{{u"mode"_s, u"answer"_s}, {u"answers"_s, answers}};
}

} // namespace

class ProbeClientTest : public QObject {
    Q_OBJECT

private slots:
    void probeVerdicts_becomeResults_data();
    void probeVerdicts_becomeResults();
    void withoutProbe_theHttpCheckRuns_andSaysSo();
    void missingProbe_fallsBackToTheHttpCheck();
    void noSandbox_fallsBack_andTheProbeIsNotStartedAgain();
    void silentProbe_isKilled_itsPagesTimeOut_andTheNextCheckStartsAnother();
    void manyAddresses_atMostFourInHand_allAnswered_sameAddressAskedOnce();
    void idleProbe_getsItsInputClosed_andEnds();
    void goneReceiver_getsNoAnswer();
};

// Each row pairs a verdict from the probe with the status shown: the page's words lose their '|'
// and line break to blanks, and the network error names become the short Chinese words, e.g.
// ERR_TIMED_OUT gives "超时".
void ProbeClientTest::probeVerdicts_becomeResults_data() {
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("status");
    QTest::newRow("plays") << probe_answer(u"p"_s, u"plays"_s, 812) << u"正常 812毫秒"_s;
    QTest::newRow("no video, the page's words kept clean")
        << probe_answer(u"p"_s, u"no-video"_s, 0, u"解析失败|请换线路\n再试"_s) << u"失败 无视频(解析失败 请换线路 再试)"_s;
    QTest::newRow("no video, no words") << probe_answer(u"p"_s, u"no-video"_s, 0) << u"失败 无视频"_s;
    QTest::newRow("HTTP status") << probe_answer(u"p"_s, u"failed"_s, 0, u"HTTP 404"_s) << u"失败 HTTP 404"_s;
    QTest::newRow("time-out") << probe_answer(u"p"_s, u"failed"_s, 0, u"net::ERR_TIMED_OUT"_s) << u"失败 超时"_s;
    QTest::newRow("refused") << probe_answer(u"p"_s, u"failed"_s, 0, u"net::ERR_CONNECTION_REFUSED"_s)
                             << u"失败 连接失败"_s;
}

// Beyond the status, this checks that the HTTP fetcher is never touched when the probe answers,
// that the probe is started reading from stdin, and that it was asked exactly the one address.
void ProbeClientTest::probeVerdicts_becomeResults() {
    QFETCH(QJsonObject, answer);
    QFETCH(QString, status);
    const test::FakeProbe probe(answering({answer}));
    const CountingFetcher http;
    ProbeClient client(probe.path(), http.fetcher());
    QObject receiver;
    std::optional<LinkCheckResult> result;
    client.check("http://127.0.0.1:9/jx/?url=https://v.qq.com/x/p.html", receiver,
                 [&result](const LinkCheckResult& r) { result = r; });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(status_of(result), status);
    QCOMPARE(*http.fetches, 0);
    // With default settings the timeout argument is 20000; the silent-probe test shows it follows
    // page_timeout_ms.
    QCOMPARE(probe.log().value(0), u"args --stdin --timeout-ms 20000"_s);
    QCOMPARE(probe.asked(), QStringList{u"http://127.0.0.1:9/jx/?url=https://v.qq.com/x/p.html"_s});
}

// An empty path makes the probe unusable from the start, so every check goes to the fetcher and
// answers synchronously, which is why no QTRY is needed.
void ProbeClientTest::withoutProbe_theHttpCheckRuns_andSaysSo() {
    CountingFetcher http;
    ProbeClient client(QString(), http.fetcher());
    QVERIFY(!client.probe_usable());
    QObject receiver;
    std::optional<LinkCheckResult> alive;
    client.check("http://127.0.0.1:9/a", receiver, [&alive](const LinkCheckResult& r) { alive = r; });
    QCOMPARE(status_of(alive), u"正常(仅连通) 37毫秒"_s);
    http.status = 404;
    std::optional<LinkCheckResult> failed;
    // A second client is needed to see the 404: the first one's fetcher still holds the status 200
    // it copied.
    ProbeClient(QString(), http.fetcher()).check("http://127.0.0.1:9/b", receiver,
                                                 [&failed](const LinkCheckResult& r) { failed = r; });
    QCOMPARE(status_of(failed), u"失败 HTTP 404"_s);
    QCOMPARE(*http.fetches, 2);
}

void ProbeClientTest::missingProbe_fallsBackToTheHttpCheck() {
    const CountingFetcher http;
    // Starting a missing program fails only after the event loop runs, hence QTRY; once it has
    // failed the client gives the probe up.
    ProbeClient client(u"/nonexistent/lorvane-probe"_s, http.fetcher());
    QObject receiver;
    std::optional<LinkCheckResult> result;
    client.check("http://127.0.0.1:9/a", receiver, [&result](const LinkCheckResult& r) { result = r; });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(status_of(result), u"正常(仅连通) 37毫秒"_s);
    QVERIFY(!client.probe_usable());
}

// Both checks are handed over before the probe refuses, and both fall back; the third comes after
// the client has given up, so it is answered at once without a second start.
void ProbeClientTest::noSandbox_fallsBack_andTheProbeIsNotStartedAgain() {
    const test::FakeProbe probe(QJsonObject{{u"mode"_s, u"no-sandbox"_s}});
    const CountingFetcher http;
    ProbeClient client(probe.path(), http.fetcher());
    QObject receiver;
    std::vector<LinkCheckResult> results;
    const auto keep = [&results](const LinkCheckResult& r) { results.push_back(r); };
    client.check("http://127.0.0.1:9/a", receiver, keep);
    client.check("http://127.0.0.1:9/b", receiver, keep);
    QTRY_COMPARE(results.size(), std::size_t{2});
    QVERIFY(!client.probe_usable());
    client.check("http://127.0.0.1:9/c", receiver, keep);
    QCOMPARE(results.size(), std::size_t{3});
    for (const LinkCheckResult& result : results) {
        QCOMPARE(status_of(result), u"正常(仅连通) 37毫秒"_s);
    }
    QCOMPARE(client.starts(), 1);
    QCOMPARE(*http.fetches, 3);
}

void ProbeClientTest::silentProbe_isKilled_itsPagesTimeOut_andTheNextCheckStartsAnother() {
    const test::FakeProbe probe(QJsonObject{{u"mode"_s, u"silent"_s}});
    const CountingFetcher http;
    // With both times at 200 ms, the silent probe's page timeout ends the check quickly enough for
    // QTRY's default wait.
    ProbeClient client(probe.path(), http.fetcher(), ProbeSettings{.page_timeout_ms = 200, .answer_margin_ms = 200});
    QObject receiver;
    std::optional<LinkCheckResult> result;
    client.check("http://127.0.0.1:9/a", receiver, [&result](const LinkCheckResult& r) { result = r; });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(status_of(result), u"失败 超时"_s);
    QCOMPARE(probe.log().value(0), u"args --stdin --timeout-ms 200"_s);
    // A hung probe is no reason to give the probe up: the next check starts a new one.
    QVERIFY(client.probe_usable());
    std::optional<LinkCheckResult> second;
    client.check("http://127.0.0.1:9/b", receiver, [&second](const LinkCheckResult& r) { second = r; });
    QTRY_VERIFY(second.has_value());
    QCOMPARE(client.starts(), 2);
    // No fetch at all: a hung probe's pages are reported as timed out, not retried over HTTP.
    QCOMPARE(*http.fetches, 0);
}

// Ten different addresses and one repeat: every caller is answered, but the probe sees each
// address once and never holds more than four at a time, all in one process, with nothing left
// pending.
void ProbeClientTest::manyAddresses_atMostFourInHand_allAnswered_sameAddressAskedOnce() {
    const test::FakeProbe probe(answering({probe_answer(u"/"_s, u"plays"_s, 100, {}, 150)}));
    ProbeClient client(probe.path(), CountingFetcher().fetcher());
    QObject receiver;
    int answered = 0;
    for (int i = 0; i < 10; ++i) {
        client.check("http://127.0.0.1:9/" + std::to_string(i), receiver, [&answered](const LinkCheckResult&) { ++answered; });
    }
    // Asked before the event loop has run, so the first check of this address cannot have been
    // answered yet.
    client.check("http://127.0.0.1:9/3", receiver, [&answered](const LinkCheckResult&) { ++answered; });
    QTRY_COMPARE(answered, 11);
    QCOMPARE(probe.asked().size(), 10);
    QCOMPARE(probe.most_in_hand(), 4);
    QCOMPARE(client.starts(), 1);
    QCOMPARE(client.pending(), std::size_t{0});
}

void ProbeClientTest::idleProbe_getsItsInputClosed_andEnds() {
    const test::FakeProbe probe(answering({probe_answer(u"/"_s, u"plays"_s, 100)}));
    // After 50 ms without checks the client closes the probe's input; the fake logs "end" as it
    // exits, so the next check must start a second probe.
    ProbeClient client(probe.path(), CountingFetcher().fetcher(), ProbeSettings{.idle_close_ms = 50});
    QObject receiver;
    int answered = 0;
    client.check("http://127.0.0.1:9/a", receiver, [&answered](const LinkCheckResult&) { ++answered; });
    QTRY_COMPARE(answered, 1);
    QTRY_VERIFY(probe.log().contains(u"end"_s));
    client.check("http://127.0.0.1:9/b", receiver, [&answered](const LinkCheckResult&) { ++answered; });
    QTRY_COMPARE(answered, 2);
    QCOMPARE(client.starts(), 2);
}

// Two checks of one address for different receivers; the first receiver is destroyed before any
// answer can arrive, and only the one still living is called back.
void ProbeClientTest::goneReceiver_getsNoAnswer() {
    const test::FakeProbe probe(answering({probe_answer(u"/"_s, u"plays"_s, 100, {}, 100)}));
    ProbeClient client(probe.path(), CountingFetcher().fetcher());
    auto gone = std::make_unique<QObject>();
    QObject staying;
    bool gone_answered = false;
    bool staying_answered = false;
    client.check("http://127.0.0.1:9/a", *gone, [&gone_answered](const LinkCheckResult&) { gone_answered = true; });
    client.check("http://127.0.0.1:9/a", staying, [&staying_answered](const LinkCheckResult&) { staying_answered = true; });
    gone.reset();
    QTRY_VERIFY(staying_answered);
    QVERIFY(!gone_answered);
}

} // namespace lorvane

// No widgets are involved, so a GUI-less application is enough to run the probe process and
// timers.
QTEST_GUILESS_MAIN(lorvane::ProbeClientTest)
#include "probe_client_test.moc"
