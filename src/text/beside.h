#pragma once

// Work for the second processor while this thread does its own: a long list's second half, a pass
// over a long file, a write to the disk.

#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace lorvane {

// A value on cache lines of its own, the neighbouring line the processor fetches along included: for
// what one thread writes at every step while another works beside it. Two such values next to each
// other on a stack would otherwise share a line, and each write would take it from the other processor.
inline constexpr std::size_t cache_line_pair_bytes = 128;
template <typename T> struct alignas(cache_line_pair_bytes) OwnLines { T value; };

// Hands `job` to a thread kept for such work: one that waits for work, or a new one when every such
// thread is busy. False when no thread can be had. A waiting thread is woken where a processor is
// idle; a new thread is often put beside the one that starts it, and both then share a processor for
// milliseconds.
bool start_beside(std::function<void()> job);

// The answer of work done beside: get() waits for it. Unlike a plain future's, its destructor also
// waits for work that was started, so whatever the work refers to must outlive the answer.
template <typename T> class BesideAnswer {
public:
    explicit BesideAnswer(std::future<T> future) : future_(std::move(future)) {}
    BesideAnswer(BesideAnswer&&) noexcept = default;
    BesideAnswer& operator=(BesideAnswer&&) = delete;
    BesideAnswer(const BesideAnswer&) = delete;
    BesideAnswer& operator=(const BesideAnswer&) = delete;
    ~BesideAnswer() {
        // Work that never started (no thread could be had) is not done now that nobody asks for it.
        if (future_.valid() && future_.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) {
            future_.wait();
        }
    }

    T get() { return future_.get(); }

private:
    std::future<T> future_;
};

// Starts `work` on another thread (see start_beside). When no thread can be had, `work` runs here
// instead, when its answer is asked for.
template <typename Work> BesideAnswer<std::invoke_result_t<Work&>> beside(const Work& work) {
    using Result = std::invoke_result_t<Work&>;
    auto task = std::make_shared<std::packaged_task<Result()>>(work);
    std::future<Result> answer = task->get_future();
    if (!start_beside([task] { (*task)(); })) {
        return BesideAnswer<Result>(std::async(std::launch::deferred, work));
    }
    return BesideAnswer<Result>(std::move(answer));
}

} // namespace lorvane
