/*
 * Queues page fetches per receiving object, runs at most per_receiver_ of one receiver's fetches
 * at a time, and posts each answer back through this object's event loop. fetch() stores a Fetch
 * under a fresh id and appends the id to its receiver's queue. start_waiting() starts queued
 * fetches while slots are free. deliver() frees the slot, starts the next waiting fetch, then
 * calls the handler if the receiver still has an entry. A receiver's destruction drops all its
 * fetches, and destroying the fetcher abandons every transfer.
 */
#include "ui/kit/background_fetcher.h"

#include "web/web.h"

#include <optional>
#include <utility>

namespace lorvane {

// A per_receiver of zero or less is taken as 1, so every receiver can run at least one fetch.
BackgroundFetcher::BackgroundFetcher(HttpSettings settings, int per_receiver, QObject* parent)
    : QObject(parent), per_receiver_(per_receiver > 0 ? per_receiver : 1), transfers_(std::move(settings)) {}

BackgroundFetcher::~BackgroundFetcher() {
    abandon_all();
}

void BackgroundFetcher::fetch(const Text& address, QObject& receiver, std::function<void(const HttpResponse&)> done,
                              const FetchLimits& limits) {
    // Ids only count up, so a late answer for an abandoned fetch finds no entry in deliver() and
    // is dropped.
    const std::uint64_t id = next_id_++;
    fetches_.emplace(id, Fetch{&receiver, address, std::move(done), limits});
    // The first fetch for a receiver creates its entry and watches for its destruction; later
    // fetches reuse that entry.
    auto [entry, added] = receivers_.try_emplace(&receiver);
    Receiver& asking = entry->second;
    if (added) {
        asking.object = &receiver;
        asking.gone =
            connect(&receiver, &QObject::destroyed, this, [this, gone = &receiver] { abandon_receiver(gone); });
    }
    asking.waiting.push_back(id);
    start_waiting(asking);
}

void BackgroundFetcher::start_waiting(Receiver& receiver) {
    // With per_receiver_ 2 and three waiting ids, two start now and the third waits until
    // deliver() frees a slot; ids whose fetch is gone take no slot.
    while (receiver.running < per_receiver_ && !receiver.waiting.empty()) {
        const std::uint64_t id = receiver.waiting.front();
        receiver.waiting.pop_front();
        const auto found = fetches_.find(id);
        if (found != fetches_.end()) {
            ++receiver.running;
            start(id, found->second);
        }
    }
}

void BackgroundFetcher::start(std::uint64_t id, Fetch& fetch) {
    // Answers are posted, never given during fetch(): the asker may still be setting up.
    const auto post = [this, id](HttpResponse response) {
        QMetaObject::invokeMethod(
            this, [this, id, response = std::move(response)] { deliver(id, response); }, Qt::QueuedConnection);
    };
    const std::optional<Utf8> sent = request_address(fetch.address);
    // An address that request_address rejects still gets an answer, a posted failure, so the
    // handler and the slot count see it like any other.
    if (!sent) {
        post(HttpResponse::failure());
        return;
    }
    // This object outlives the transfers' thread, so the answer can always be posted to it; whoever
    // asked is looked up on the GUI thread.
    fetch.transfer = transfers_.start(*sent, post, fetch.limits);
}

void BackgroundFetcher::abandon_all() {
    for (const auto& [id, fetch] : fetches_) {
        // A transfer of 0 marks a fetch that never started one, so there is nothing to abandon.
        if (fetch.transfer != 0) {
            transfers_.abandon(fetch.transfer);
        }
    }
    fetches_.clear();
    // The destroyed connections are cut so a receiver dying later cannot call abandon_receiver on
    // a cleared or destroyed fetcher.
    for (const auto& [object, receiver] : receivers_) {
        disconnect(receiver.gone);
    }
    receivers_.clear();
}

void BackgroundFetcher::abandon_receiver(QObject* receiver) {
    std::erase_if(fetches_, [this, receiver](const auto& entry) {
        const Fetch& fetch = entry.second;
        if (fetch.receiver != receiver) {
            return false;
        }
        if (fetch.transfer != 0) {
            transfers_.abandon(fetch.transfer);
        }
        return true;
    });
    receivers_.erase(receiver);
}

PageFetcher BackgroundFetcher::as_fetcher() {
    return [this](const Text& address, const FetchLimits& limits, QObject& receiver,
                  std::function<void(const HttpResponse&)> done) { fetch(address, receiver, std::move(done), limits); };
}

int BackgroundFetcher::pending() const {
    return static_cast<int>(fetches_.size());
}

void BackgroundFetcher::deliver(std::uint64_t id, const HttpResponse& response) {
    const auto found = fetches_.find(id);
    if (found == fetches_.end()) {
        return; // abandoned meanwhile
    }
    // The fetch leaves the map before the slot is freed, so start_waiting and the handler both see
    // it finished.
    Fetch fetch = std::move(found->second);
    fetches_.erase(found);
    QPointer<QObject> receiver;
    if (const auto asking = receivers_.find(fetch.receiver); asking != receivers_.end()) {
        receiver = asking->second.object;
        --asking->second.running;
        // A receiver with nothing running or waiting loses its entry and its watcher; otherwise
        // the next waiting fetch takes the freed slot.
        if (asking->second.running == 0 && asking->second.waiting.empty()) {
            disconnect(asking->second.gone);
            receivers_.erase(asking);
        } else {
            start_waiting(asking->second);
        }
    }
    // The answer may ask for more: everything above is settled by now.
    if (receiver) {
        fetch.done(response);
    }
}

} // namespace lorvane
