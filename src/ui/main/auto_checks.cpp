#include "ui/main/auto_checks.h"

#include "store/data_file.h"
#include "store/snapshot.h"
#include "web/address.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace lorvane {

AutoChecks::AutoChecks(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), store_timer_(new QTimer(this)) {
    store_timer_->setSingleShot(true);
    store_timer_->setInterval(store_period_ms);
    connect(store_timer_, &QTimer::timeout, this, &AutoChecks::store_arrived);
}

AutoChecks::~AutoChecks() {
    // What arrived is kept, as the link manager keeps its results; nobody is told any more, the
    // window is going.
    write_arrived();
}

void AutoChecks::check_site(const DataSnapshot& data, const Text& target) {
    const Text host = address_host(target);
    if (host.empty()) {
        return;
    }
    // The waiting checks of another site make way; their links are queued again when it is pasted again.
    const auto other_site = [&host](const Job& job) { return job.host != host; };
    for (const Job& job : waiting_) {
        if (other_site(job)) {
            queued_.erase({profile::name_form(job.name), job.host});
        }
    }
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), other_site), waiting_.end());

    const TextList names = data.list_section_keys(section_header(link_section()));
    const std::vector<std::optional<LinkCheckResult>> results = site_results(data.document(), names, host);
    const std::vector<std::string_view> addresses = data.read_entry_views(link_section(), names);
    const std::time_t now = services_.clock();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Text& name = names[i];
        if (trim_blanks(name).empty() || checked_within(results[i], now, fresh_seconds) ||
            !queued_.insert({profile::name_form(name), host}).second) {
            continue;
        }
        waiting_.push_back({name, Text(addresses[i]), host, target});
    }
    start_next();
}

void AutoChecks::start_next() {
    while (running_ < checks_at_once && !waiting_.empty()) {
        const Job job = std::move(waiting_.front());
        waiting_.pop_front();
        ++running_;
        // A check may answer before it returns: the count is up by then.
        check_play(services_, combine_address(job.address, job.target), *this,
                   [this, job](LinkCheckResult result) { finish(job, std::move(result)); });
    }
}

void AutoChecks::finish(const Job& job, LinkCheckResult result) {
    --running_;
    queued_.erase({profile::name_form(job.name), job.host});
    result.checked_at = format_timestamp(services_.clock());
    arrived_.push_back({job.name, job.address, job.host, std::move(result)});
    if (running_ == 0 && waiting_.empty()) {
        // The last of them: no reason to wait for more. Queued, so that a check answering before it
        // returns does not write inside start_next.
        QTimer::singleShot(0, this, &AutoChecks::store_arrived);
    } else if (!store_timer_->isActive()) {
        store_timer_->start();
    }
    start_next();
}

void AutoChecks::store_arrived() {
    if (write_arrived()) {
        emit resultsStored();
    }
}

bool AutoChecks::write_arrived() {
    store_timer_->stop();
    if (arrived_.empty()) {
        return false;
    }
    const std::vector<CheckToStore> arrived = std::move(arrived_);
    arrived_.clear();
    // A failed write shows nothing: these checks were not asked for, and the next paste checks again.
    return store_checks(services_.data, arrived).written;
}

} // namespace lorvane
