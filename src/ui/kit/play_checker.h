#pragma once

// Whether a link plays: the address combined with a real video page is loaded by lorvane-probe, a
// program of its own that holds the web engine (the main program never links it), which answers per
// address whether a video started. Without the probe, or where it can have no sandbox, only today's
// check runs: the page answers with a body, "正常(仅连通)". Nothing here waits: the probe's answers
// arrive through the process's signals on the GUI thread.

#include "store/link_check.h"
#include "store/profile.h"
#include "text/text.h"
#include "ui/kit/background_fetcher.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <vector>

class QProcess;
class QTimer;

namespace lorvane {

// What a check found; the caller stamps the moment (checked_at stays empty).
using CheckDone = std::function<void(const LinkCheckResult&)>;
// Checks one address for a video; `done` runs later on the GUI thread unless `receiver` is gone.
using PlayCheck = std::function<void(const Text& address, QObject& receiver, CheckDone done)>;

// Today's check: a 2xx answer with a body is "正常(仅连通)" with the time the answer took; anything
// else fails with answer_failure's reason.
void check_reachable(const PageFetcher& fetch, const Text& address, QObject& receiver, CheckDone done);

// The page the checks combine each link with: the address the pasted text stands for, or, while
// nothing of a site is pasted, the newest history record's (a site's home page makes every parse
// service fail); empty text when neither names a site.
Text check_target(const Text& pasted, const profile::Document& document);

// The probe's answer line for one address as a result; nothing for a line that is no answer.
struct ProbeAnswer {
    QString url;
    LinkCheckResult result;
};
std::optional<ProbeAnswer> read_probe_answer(const QByteArray& line);

struct ProbeSettings {
    // Each page's time limit, handed to the probe.
    int page_timeout_ms = 20000;
    // The probe that has not answered for a page's time limit and this long is taken for hung.
    int answer_margin_ms = 10000;
    // With nothing to do for this long, the probe's input is closed and it ends.
    int idle_close_ms = 5000;
    // Addresses handed to the probe at once: as many pages as it loads at once.
    int pages_at_once = 4;
};

// One probe process for the session, started when an address is to be checked, kept while work
// waits, ended when idle and killed when it stops answering. When the probe is missing, cannot be
// started or reports that no sandbox can be had, every check from then on is today's check over
// `fallback`.
class ProbeClient : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProbeClient)

public:
    // An empty `probe_path` means no probe: only today's check.
    ProbeClient(QString probe_path, PageFetcher fallback, ProbeSettings settings = {}, QObject* parent = nullptr);
    ~ProbeClient() override;

    // "lorvane-probe" beside the running program, or empty text when there is none.
    static QString probe_beside_program();

    void check(const Text& address, QObject& receiver, CheckDone done);
    // Checks through this client, which must outlive every use of the function.
    PlayCheck as_play_check();

    // False once the probe turned out to be missing or unusable: the checks are today's check.
    bool probe_usable() const { return !probe_path_.isEmpty() && !unusable_; }
    // Addresses asked for and not yet answered.
    std::size_t pending() const { return waiters_.size(); }
    // Probe processes started so far.
    int starts() const { return starts_; }

private:
    struct Waiter {
        QPointer<QObject> receiver;
        CheckDone done;
    };

    void hand_over();
    void start_probe();
    void read_answers();
    void probe_ended();
    void answer(const QString& url, const LinkCheckResult& result);
    void deliver(const QString& url, const LinkCheckResult& result);
    // Every address asked for, checked today's way from now on.
    void fall_back();
    void check_reachable_now(const QString& url);
    void close_when_idle();

    const QString probe_path_;
    const PageFetcher fallback_;
    const ProbeSettings settings_;
    bool unusable_ = false;
    // Addresses as the probe reads them (UTF-8 lines), each with whoever waits for it.
    std::map<QString, std::vector<Waiter>> waiters_;
    std::deque<QString> waiting_;   // not handed over yet
    std::vector<QString> handed_;   // handed to the running probe, not answered yet
    QProcess* process_ = nullptr;
    bool input_closed_ = false;
    bool killed_ = false;
    int starts_ = 0;
    // Probe processes in a row that ended without answering anything: a probe that fails at once
    // every time is not started for ever.
    int silent_ends_ = 0;
    bool answered_since_start_ = false;
    QByteArray partial_line_;
    QTimer* const watchdog_;
    QTimer* const idle_;
};

} // namespace lorvane
