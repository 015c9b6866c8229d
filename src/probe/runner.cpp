/*
 * Runner keeps a queue of addresses and at most pages_at_once PageCheck objects alive. add feeds
 * the queue, and each finished check frees a slot, writes its line and refills from the queue.
 * check_done ends the run once input has ended and nothing loads or waits.
 */
#include "runner.h"

#include "setup.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lorvane::probe {

using namespace Qt::Literals::StringLiterals;

QByteArray json_line(const Verdict& verdict) {
    const QJsonObject object{{u"url"_s, verdict.address},
                             {u"verdict"_s, verdict.verdict},
                             {u"ms"_s, verdict.ms},
                             {u"reason"_s, verdict.reason}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QUrl page_address(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

Runner::Runner(int timeout_ms, std::FILE* out, QObject* parent)
    : QObject(parent), timeout_ms_(timeout_ms), out_(out) {
    idle_.setSingleShot(true);
    idle_.setInterval(idle_exit_ms);
    connect(&idle_, &QTimer::timeout, this, &Runner::idle_timeout);
}

void Runner::add(const QString& address) {
    if (address.trimmed().isEmpty()) {
        return;
    }
    // The timer is only restarted when end_when_idle started it, so each new line pushes the idle
    // end back. In argument mode it never runs.
    if (idle_.isActive()) {
        idle_.start();
    }
    waiting_.push_back(address);
    start_waiting();
}

void Runner::end_of_input() {
    input_ended_ = true;
    check_done();
}

void Runner::end_when_idle() {
    idle_.start();
}

void Runner::start_waiting() {
    while (loading_ < pages_at_once && !waiting_.empty()) {
        const QString address = waiting_.front();
        waiting_.pop_front();
        const QUrl url = page_address(address);
        if (url.isEmpty()) {
            // Only web pages are loaded: no local files, no scripts, no other schemes.
            write(Verdict{address, u"failed"_s, 0, u"不是 http(s) 网址"_s});
            continue;
        }
        ++loading_;
        auto* check = new PageCheck(address, url, timeout_ms_, this);
        connect(check, &PageCheck::finished, this, [this, check](const Verdict& verdict) {
            // Deletion is deferred because the signal is emitted from inside the check's own
            // finish.
            check->deleteLater();
            --loading_;
            // The line goes out before the next page starts, so that a reader sees at most
            // pages_at_once pages loading for the lines it has.
            write(verdict);
            start_waiting();
            check_done();
        });
        check->start();
    }
}

void Runner::write(const Verdict& verdict) {
    const QByteArray line = json_line(verdict) + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), out_);
    std::fflush(out_);
}

void Runner::check_done() {
    if (loading_ == 0 && waiting_.empty()) {
        if (input_ended_) {
            emit finished();
        } else if (idle_.isActive()) {
            idle_.start();
        }
    }
}

void Runner::idle_timeout() {
    // The timer can run out while pages are still loading; it then starts over rather than ending
    // mid-page.
    if (loading_ == 0 && waiting_.empty()) {
        emit finished();
    } else {
        idle_.start();
    }
}

} // namespace lorvane::probe
