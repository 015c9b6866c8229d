#include "ui/kit/background_fetcher.h"

#include "web/web.h"

#include <utility>

namespace lorvane {

BackgroundFetcher::BackgroundFetcher(HttpSettings settings, int workers, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), worker_count_(workers > 0 ? workers : 1) {}

BackgroundFetcher::~BackgroundFetcher() {
    abandon_all();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void BackgroundFetcher::fetch(const Text& address, QObject& receiver, std::function<void(const HttpResponse&)> done) {
    const std::uint64_t id = next_id_++;
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    waiting_.emplace(id, Waiting{QPointer<QObject>(&receiver), std::move(done), abandoned,
                                 connect(&receiver, &QObject::destroyed, this, [this, id] { abandon(id); })});
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(Job{id, address, std::move(abandoned)});
        // Workers are started as they are first needed: a program that never fetches has none.
        if (idle_ < queue_.size() && workers_.size() < static_cast<std::size_t>(worker_count_)) {
            workers_.emplace_back([this] { work(); });
        }
    }
    wake_.notify_one();
}

void BackgroundFetcher::abandon_all() {
    for (auto& [id, waiting] : waiting_) {
        waiting.abandoned->store(true);
        disconnect(waiting.receiver_gone);
    }
    waiting_.clear();
    const std::lock_guard lock(mutex_);
    queue_.clear();
}

void BackgroundFetcher::abandon(std::uint64_t id) {
    const auto found = waiting_.find(id);
    if (found == waiting_.end()) {
        return;
    }
    found->second.abandoned->store(true);
    waiting_.erase(found);
    const std::lock_guard lock(mutex_);
    std::erase_if(queue_, [id](const Job& job) { return job.id == id; });
}

PageFetcher BackgroundFetcher::as_fetcher() {
    return [this](const Text& address, QObject& receiver, std::function<void(const HttpResponse&)> done) {
        fetch(address, receiver, std::move(done));
    };
}

int BackgroundFetcher::pending() const {
    return static_cast<int>(waiting_.size());
}

void BackgroundFetcher::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (stopping_) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        HttpResponse response = fetch_response(job.address, settings_, job.abandoned.get());
        if (job.abandoned->load()) {
            continue;
        }
        // This object outlives its workers, so the answer can always be posted to it; whoever
        // asked is looked up on the GUI thread.
        QMetaObject::invokeMethod(
            this, [this, id = job.id, response = std::move(response)] { deliver(id, response); }, Qt::QueuedConnection);
    }
}

void BackgroundFetcher::deliver(std::uint64_t id, const HttpResponse& response) {
    const auto found = waiting_.find(id);
    if (found == waiting_.end()) {
        return; // abandoned meanwhile
    }
    Waiting waiting = std::move(found->second);
    waiting_.erase(found);
    disconnect(waiting.receiver_gone);
    if (waiting.receiver) {
        waiting.done(response);
    }
}

} // namespace lorvane
