#include "text/beside.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace lorvane {

namespace {

// The threads that do work beside: each, once its work is done, waits for the next.
class Workers {
public:
    bool take(std::function<void()> job) {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (waiting_ >= jobs_.size()) {
            more_work_.notify_one();
            return true;
        }
        try {
            std::thread([this] { serve(); }).detach();
        } catch (const std::system_error&) {
            jobs_.pop_back();
            return false;
        }
        return true;
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++waiting_;
            more_work_.wait(lock, [this] { return !jobs_.empty(); });
            --waiting_;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr; // what it holds goes before the thread waits again
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable more_work_;
    std::deque<std::function<void()>> jobs_;
    std::size_t waiting_ = 0; // threads waiting for work, some perhaps woken already for the jobs queued
};

} // namespace

bool start_beside(std::function<void()> job) {
    // Never destroyed: its threads wait on it until the process ends.
    static Workers* const workers = new Workers;
    return workers->take(std::move(job));
}

} // namespace lorvane
