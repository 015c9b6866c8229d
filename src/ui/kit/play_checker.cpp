/*
 * Checks whether stored links play by driving a separate probe program over its standard input and
 * output, one address per line in and one JSON answer per line out, and falls back to a plain page
 * fetch whenever the probe cannot be used. ProbeClient keeps callers in waiters_ keyed by address,
 * queues each address once in waiting_, and moves up to pages_at_once of them into handed_ as it
 * writes them to the probe. A watchdog kills a probe that stops answering. An idle timer closes
 * the probe's input once nothing is outstanding, so the probe ends on its own and the next check
 * starts a new one. fall_back hands every address still waiting to the page fetch.
 */
#include "ui/kit/play_checker.h"

#include "store/history_record.h"
#include "store/play_check.h"
#include "text/gbk.h"
#include "ui/kit/widget_text.h"
#include "web/address.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

constexpr qsizetype reason_characters = 60;
// The exit code of a probe that cannot get a sandbox; probe_ended treats it like the no-sandbox
// error line that read_answers looks for.
constexpr int no_sandbox_status = 3;
// A probe that ends this many times in a row without answering is not started again this session.
constexpr int silent_ends_before_giving_up = 2;

// The probe's text (the page's words, a failure) as a value of the data file: no "|", which
// separates the value's parts, no line break or other control character, at most 60 characters.
Text value_text(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        // Control characters become spaces rather than vanishing, so simplified() folds them with
        // their neighbours: "a|b\nc" becomes "a b c".
        clean += c == u'|' || c.category() == QChar::Other_Control ? u' ' : c;
    }
    // Folded and trimmed before the cut, so the 60 characters are not spent on runs of blanks.
    return from_qstring(clean.simplified().left(reason_characters));
}

// The failure the probe names, in the words of today's check where it is one of them.
Text failure_reason(const QString& reason) {
    if (reason.startsWith(u"HTTP "_s)) {
        return value_text(reason);
    }
    // Any English mention of time, such as "Timeout", becomes the same timeout word that a killed
    // probe's addresses get.
    if (reason.contains(u"time"_s, Qt::CaseInsensitive) || reason.contains(u"超时"_s)) {
        return gbk("超时");
    }
    // A reason with any non-ASCII character is kept as it is; a plain English one such as
    // "connection refused" becomes the generic connection failure.
    const bool own_words = std::any_of(reason.begin(), reason.end(), [](QChar c) { return c.unicode() > 0x7F; });
    return own_words ? value_text(reason) : gbk("连接失败");
}

// The same address the way QUrl writes it: for an answer whose address the probe wrote another way.
QString normal_form(const QString& url) {
    return QUrl(url).toString(QUrl::FullyEncoded);
}

} // namespace

void check_reachable(const PageFetcher& fetch, const Text& address, QObject& receiver, CheckDone done) {
    // The result carries -1 milliseconds whenever answer_failure names a failure; otherwise it
    // carries the fetch's elapsed time and the reachable reason.
    fetch(address, receiver, [done = std::move(done)](const HttpResponse& answer) {
        Text failure = answer_failure(answer);
        if (!failure.empty()) {
            done(LinkCheckResult{-1, std::move(failure), {}});
            return;
        }
        done(LinkCheckResult{answer.elapsed_ms, reachable_reason(), {}});
    });
}

// Prefers an address in the pasted text that has a host, then the newest history address, and
// gives an empty Text when neither has a host.
Text check_target(const Text& pasted, const profile::Document& document) {
    const Text address = address_in_pasted_text(pasted);
    if (!address_host(address).empty()) {
        return address;
    }
    const Text newest = newest_history_address(document);
    return address_host(newest).empty() ? Text() : newest;
}

std::optional<ProbeAnswer> read_probe_answer(const QByteArray& line) {
    // A line that is not a JSON object yields an empty object, hence an empty url and no answer.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const QString url = object.value(u"url"_s).toString();
    const QString verdict = object.value(u"verdict"_s).toString();
    const QString reason = object.value(u"reason"_s).toString();
    if (url.isEmpty()) {
        return std::nullopt;
    }
    if (verdict == u"plays"_s) {
        // A missing or non-numeric ms reads as -1 and the line is rejected, so a plays answer
        // always carries a time of zero or more.
        const auto milliseconds = static_cast<std::int64_t>(object.value(u"ms"_s).toDouble(-1));
        if (milliseconds < 0) {
            return std::nullopt;
        }
        return ProbeAnswer{url, {milliseconds, plays_reason(), {}}};
    }
    if (verdict == u"no-video"_s) {
        const Text words = value_text(reason);
        // Reason words that survive value_text are appended in parentheses to the no-video reason.
        return ProbeAnswer{url, {-1, words.empty() ? no_video_reason() : no_video_reason() + "(" + words + ")", {}}};
    }
    if (verdict == u"failed"_s) {
        return ProbeAnswer{url, {-1, failure_reason(reason), {}}};
    }
    // Any other verdict is no answer: its address stays in hand until an answer or the watchdog.
    return std::nullopt;
}

ProbeClient::ProbeClient(QString probe_path, PageFetcher fallback, ProbeSettings settings, QObject* parent)
    : QObject(parent), probe_path_(std::move(probe_path)), fallback_(std::move(fallback)), settings_(settings),
      watchdog_(new QTimer(this)), idle_(new QTimer(this)) {
    watchdog_->setSingleShot(true);
    // The probe is given page_timeout_ms per page in its arguments; the margin is extra time for
    // its answer to arrive.
    watchdog_->setInterval(settings_.page_timeout_ms + settings_.answer_margin_ms);
    connect(watchdog_, &QTimer::timeout, this, [this] {
        if (process_ != nullptr) {
            // killed_ tells probe_ended that the end was the watchdog's, so the addresses in hand
            // are answered as timeouts.
            killed_ = true;
            process_->kill();
        }
    });
    idle_->setSingleShot(true);
    idle_->setInterval(settings_.idle_close_ms);
    connect(idle_, &QTimer::timeout, this, &ProbeClient::close_when_idle);
}

ProbeClient::~ProbeClient() {
    if (process_ != nullptr) {
        // Disconnecting first means nothing the dying process emits reaches this client's slots.
        process_->disconnect(this);
        process_->kill();
    }
}

QString ProbeClient::probe_beside_program() {
    const QFileInfo probe(QCoreApplication::applicationDirPath() + u"/lorvane-probe"_s);
    // An empty string when there is no executable probe beside the program.
    return probe.isFile() && probe.isExecutable() ? probe.absoluteFilePath() : QString();
}

PlayCheck ProbeClient::as_play_check() {
    // The returned function holds this, so the client must outlive every use of it.
    return [this](const Text& address, QObject& receiver, CheckDone done) { check(address, receiver, std::move(done)); };
}

void ProbeClient::check(const Text& address, QObject& receiver, CheckDone done) {
    const QString url = to_qstring(address);
    // An address of more than one line would be read by the probe as several.
    if (!probe_usable() || url.contains(u'\n') || url.contains(u'\r')) {
        check_reachable(fallback_, address, receiver, std::move(done));
        return;
    }
    // Callers of one address share one queued entry: the address joins waiting_ only with its
    // first waiter, and deliver answers them all together.
    std::vector<Waiter>& waiters = waiters_[url];
    waiters.push_back({&receiver, std::move(done)});
    if (waiters.size() == 1) {
        waiting_.push_back(url);
    }
    hand_over();
}

void ProbeClient::hand_over() {
    if (waiting_.empty()) {
        return;
    }
    idle_->stop();
    if (process_ == nullptr) {
        start_probe();
        // If the failed start was reported at once, probe_ended has already cleared process_ and
        // passed the waiters to the fallback.
        if (process_ == nullptr) {
            return;
        }
    }
    // A probe whose input is closed finishes what it has and ends; the rest waits for the next one.
    if (input_closed_) {
        return;
    }
    // At least one address is in the probe's hands even when pages_at_once is zero or negative;
    // with 3, a fourth address waits for an answer.
    const std::size_t pages = static_cast<std::size_t>(std::max(1, settings_.pages_at_once));
    while (handed_.size() < pages && !waiting_.empty()) {
        const QString url = std::move(waiting_.front());
        waiting_.pop_front();
        // The watchdog starts with the first address handed to a probe holding none, and
        // read_answers restarts it on each answer, so it measures silence rather than total work.
        if (handed_.empty()) {
            watchdog_->start();
        }
        handed_.push_back(url);
        process_->write(url.toUtf8() + '\n');
    }
}

void ProbeClient::start_probe() {
    process_ = new QProcess(this);
    // These flags belong to one probe process and are reset for each new one; a half line left by
    // an ended probe is dropped.
    input_closed_ = false;
    killed_ = false;
    answered_since_start_ = false;
    partial_line_.clear();
    ++starts_;
    // The web engine's own messages are of no use here.
    process_->setStandardErrorFile(QProcess::nullDevice());
    connect(process_, &QProcess::readyReadStandardOutput, this, &ProbeClient::read_answers);
    connect(process_, &QProcess::finished, this, &ProbeClient::probe_ended);
    // A probe that never starts never emits finished, so this is its route to probe_ended.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            probe_ended();
        }
    });
    process_->start(probe_path_,
                    {u"--stdin"_s, u"--timeout-ms"_s, QString::number(settings_.page_timeout_ms)});
}

void ProbeClient::read_answers() {
    if (process_ == nullptr) {
        return;
    }
    // Output arrives in arbitrary pieces; only complete lines are parsed, and the rest stays in
    // partial_line_.
    partial_line_ += process_->readAllStandardOutput();
    qsizetype end = 0;
    while ((end = partial_line_.indexOf('\n')) >= 0) {
        const QByteArray line = partial_line_.left(end);
        partial_line_.remove(0, end + 1);
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // An error line has no url, so it is checked before read_probe_answer, which would drop
        // it.
        if (object.value(u"error"_s).toString() == u"no-sandbox"_s) {
            unusable_ = true;
            fall_back();
            return;
        }
        if (std::optional<ProbeAnswer> answer_line = read_probe_answer(line)) {
            answered_since_start_ = true;
            watchdog_->start();
            answer(answer_line->url, answer_line->result);
            // If the probe was let go while the answer was delivered, reading stops.
            if (process_ == nullptr) {
                return;
            }
        }
    }
}

void ProbeClient::answer(const QString& url, const LinkCheckResult& result) {
    // The exact text comes first; normal forms are compared only when the probe wrote the address
    // another way, such as a space as %20.
    auto handed = std::find(handed_.begin(), handed_.end(), url);
    if (handed == handed_.end()) {
        const QString normal = normal_form(url);
        handed = std::find_if(handed_.begin(), handed_.end(),
                              [&normal](const QString& asked) { return normal_form(asked) == normal; });
    }
    if (handed == handed_.end()) {
        // An answer for an address not in hand, such as a second answer for the same one, is
        // ignored.
        return;
    }
    const QString asked = *handed;
    handed_.erase(handed);
    if (handed_.empty()) {
        watchdog_->stop();
    }
    deliver(asked, result);
    // Fills the slot just freed from waiting_.
    hand_over();
    // The idle countdown starts only with nothing in hand or waiting; hand_over stops it again on
    // the next check.
    if (process_ != nullptr && handed_.empty() && waiting_.empty()) {
        idle_->start();
    }
}

void ProbeClient::deliver(const QString& url, const LinkCheckResult& result) {
    // Whoever waits may ask for more at once: the waiters leave the table first.
    std::vector<Waiter> waiters;
    if (const auto found = waiters_.find(url); found != waiters_.end()) {
        waiters = std::move(found->second);
        waiters_.erase(found);
    }
    for (Waiter& waiter : waiters) {
        // A waiter whose receiver is null by now gets no callback.
        if (waiter.receiver) {
            waiter.done(result);
        }
    }
}

void ProbeClient::close_when_idle() {
    // input_closed_ then keeps hand_over from writing more; new addresses wait in waiting_ until
    // this probe ends and probe_ended starts another through hand_over.
    if (process_ != nullptr && handed_.empty() && waiting_.empty() && !input_closed_) {
        input_closed_ = true;
        process_->closeWriteChannel();
    }
}

void ProbeClient::probe_ended() {
    // Both finished and errorOccurred can lead here for one process; the first call clears
    // process_, and a later one returns.
    if (process_ == nullptr) {
        return;
    }
    QProcess* const ended = process_;
    process_ = nullptr;
    watchdog_->stop();
    idle_->stop();
    ended->disconnect(this);
    // deleteLater keeps ended readable for the exit checks below.
    ended->deleteLater();
    const bool failed_to_start = ended->error() == QProcess::FailedToStart;
    const bool no_sandbox = ended->state() == QProcess::NotRunning && ended->exitStatus() == QProcess::NormalExit &&
                            ended->exitCode() == no_sandbox_status;
    // Two ends in a row without a single answer give 1, then 2, and the probe is given up; one
    // answer between them resets the count to 0. A watchdog kill still counts but never gives up
    // on its own.
    silent_ends_ = answered_since_start_ ? 0 : silent_ends_ + 1;
    if (failed_to_start || no_sandbox || (silent_ends_ >= silent_ends_before_giving_up && !killed_)) {
        unusable_ = true;
        fall_back();
        return;
    }
    const std::vector<QString> unanswered = std::move(handed_);
    handed_.clear();
    if (killed_) {
        // It stopped answering: what it held took longer than any page may.
        for (const QString& url : unanswered) {
            deliver(url, LinkCheckResult{-1, gbk("超时"), {}});
        }
        hand_over();
        return;
    }
    // It ended with addresses in hand (it crashed): those are checked today's way; the next
    // addresses start a new probe.
    for (const QString& url : unanswered) {
        check_reachable_now(url);
    }
    hand_over();
}

void ProbeClient::fall_back() {
    if (process_ != nullptr) {
        QProcess* const ended = process_;
        process_ = nullptr;
        ended->disconnect(this);
        ended->kill();
        ended->deleteLater();
    }
    watchdog_->stop();
    idle_->stop();
    // Addresses in hand and waiting are all still keys of waiters_, so the loop below reaches each
    // of them.
    handed_.clear();
    waiting_.clear();
    std::vector<QString> urls;
    // The keys are copied first because check_reachable_now erases from waiters_.
    for (const auto& [url, waiters] : waiters_) {
        urls.push_back(url);
    }
    for (const QString& url : urls) {
        check_reachable_now(url);
    }
}

void ProbeClient::check_reachable_now(const QString& url) {
    const auto found = waiters_.find(url);
    if (found == waiters_.end()) {
        return;
    }
    std::vector<Waiter> waiters = std::move(found->second);
    waiters_.erase(found);
    for (Waiter& waiter : waiters) {
        if (waiter.receiver) {
            // Each waiter gets its own fetch, tied to its own receiver.
            check_reachable(fallback_, from_qstring(url), *waiter.receiver, std::move(waiter.done));
        }
    }
}

} // namespace lorvane
