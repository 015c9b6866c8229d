#pragma once

// Fetching pages away from the GUI thread. A few worker threads each run one blocking fetch at a
// time; the answer comes back to the GUI thread, to whoever asked, as long as it is still there.

#include "platform/http.h"
#include "text/text.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lorvane {

// Asks for `address` and returns at once. `done` runs later on the GUI thread with the answer (an
// empty body and status 0 when the fetch failed), unless `receiver` is gone by then or the fetch
// was abandoned; a fetch whose receiver is destroyed is abandoned with it, so it holds no worker.
// A fetcher may also answer before it returns.
using PageFetcher =
    std::function<void(const Text& address, QObject& receiver, std::function<void(const HttpResponse&)> done)>;

class BackgroundFetcher : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackgroundFetcher)

public:
    // At most `workers` fetches run at once; the others wait their turn.
    explicit BackgroundFetcher(HttpSettings settings = {}, int workers = default_workers, QObject* parent = nullptr);
    // Abandons what is left and waits for the workers, which let go of the network within a
    // fraction of a second.
    ~BackgroundFetcher() override;

    static constexpr int default_workers = 4;

    void fetch(const Text& address, QObject& receiver, std::function<void(const HttpResponse&)> done);

    // Abandons every fetch that waits or runs: none of their `done` runs.
    void abandon_all();

    // Fetches through this fetcher, which must outlive every use of the function.
    PageFetcher as_fetcher();

    // Fetches asked for and not yet answered or abandoned.
    int pending() const;

private:
    struct Job {
        std::uint64_t id = 0;
        Text address;
        std::shared_ptr<std::atomic<bool>> abandoned;
    };
    struct Waiting {
        QPointer<QObject> receiver;
        std::function<void(const HttpResponse&)> done;
        std::shared_ptr<std::atomic<bool>> abandoned;
        QMetaObject::Connection receiver_gone;
    };

    void work();
    void deliver(std::uint64_t id, const HttpResponse& response);
    // Abandons one fetch: whoever asked is gone, so nobody waits for its answer.
    void abandon(std::uint64_t id);

    const HttpSettings settings_;
    const int worker_count_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::size_t idle_ = 0; // workers waiting for a job
    std::vector<std::thread> workers_;

    // GUI thread only.
    std::uint64_t next_id_ = 1;
    std::unordered_map<std::uint64_t, Waiting> waiting_;
};

} // namespace lorvane
