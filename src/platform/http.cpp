#include "platform/http.h"

#include "platform/transfer_set.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace lorvane {

namespace {

// How often the transfers are moved on while nothing arrives, so that the stall check sees a silent
// server in time, and how often a blocking fetch looks whether it has been abandoned.
constexpr std::chrono::milliseconds check_period{100};
// With no transfer under way the background thread sleeps until it is given one (or told to end).
constexpr std::chrono::milliseconds idle_wait{60000};

} // namespace

HttpResponse http_request(const Utf8& address, const HttpSettings& settings, const std::atomic<bool>* abandoned,
                          const FetchLimits& limits) {
    TransferSet transfers;
    std::optional<HttpResponse> answer;
    transfers.add(0, address, settings, limits, [&answer](HttpResponse response) { answer = std::move(response); });
    while (!answer) {
        if (abandoned != nullptr && abandoned->load()) {
            return HttpResponse::failure();
        }
        transfers.run(check_period);
    }
    return std::move(*answer);
}

Bytes http_get(const Utf8& address, const HttpSettings& settings) {
    return http_request(address, settings).body;
}

// The set of transfers and its thread. What the owner asks for is queued here under the lock and
// taken up by the thread between two turns of the set; the set itself is the thread's alone.
struct HttpTransfers::Worker {
    struct Start {
        std::uint64_t id = 0;
        Utf8 address;
        Done done;
        FetchLimits limits;
    };

    explicit Worker(HttpSettings given) : settings(std::move(given)) {}

    void work() {
        for (;;) {
            std::vector<Start> new_starts;
            std::vector<std::uint64_t> new_abandons;
            {
                const std::lock_guard lock(mutex);
                if (stopping) {
                    break;
                }
                new_starts.swap(starts);
                new_abandons.swap(abandons);
            }
            for (Start& start : new_starts) {
                if (std::find(new_abandons.begin(), new_abandons.end(), start.id) == new_abandons.end()) {
                    set.add(start.id, start.address, settings, start.limits, std::move(start.done));
                }
            }
            for (const std::uint64_t id : new_abandons) {
                set.abandon(id);
            }
            set.run(set.empty() ? idle_wait : check_period);
        }
        set.abandon_all();
    }

    const HttpSettings settings;
    TransferSet set;
    std::mutex mutex;
    std::vector<Start> starts;
    std::vector<std::uint64_t> abandons;
    bool stopping = false;
    std::uint64_t next_id = 1;
    std::thread thread;
};

HttpTransfers::HttpTransfers(HttpSettings settings) : worker_(std::make_unique<Worker>(std::move(settings))) {}

HttpTransfers::~HttpTransfers() {
    {
        const std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
    }
    worker_->set.wake();
    if (worker_->thread.joinable()) {
        worker_->thread.join();
    }
}

std::uint64_t HttpTransfers::start(const Utf8& address, Done done, const FetchLimits& limits) {
    std::uint64_t id = 0;
    {
        const std::lock_guard lock(worker_->mutex);
        id = worker_->next_id++;
        worker_->starts.push_back(Worker::Start{id, address, std::move(done), limits});
        if (!worker_->thread.joinable()) {
            worker_->thread = std::thread([worker = worker_.get()] { worker->work(); });
        }
    }
    worker_->set.wake();
    return id;
}

void HttpTransfers::abandon(std::uint64_t transfer) {
    {
        const std::lock_guard lock(worker_->mutex);
        worker_->abandons.push_back(transfer);
    }
    worker_->set.wake();
}

} // namespace lorvane
