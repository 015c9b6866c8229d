#pragma once

// Work for the second processor while this thread does its own: a long list's second half, a pass
// over a long file, a write to the disk.

#include <cstddef>
#include <future>
#include <system_error>
#include <type_traits>

namespace lorvane {

// A value on cache lines of its own, the neighbouring line the processor fetches along included: for
// what one thread writes at every step while another works beside it. Two such values next to each
// other on a stack would otherwise share a line, and each write would take it from the other processor.
inline constexpr std::size_t cache_line_pair_bytes = 128;
template <typename T> struct alignas(cache_line_pair_bytes) OwnLines { T value; };

// Starts `work` on a thread of its own. When no thread can be had, `work` runs here instead, when its
// answer is asked for. The answer's destructor waits for the work, so whatever it refers to must
// outlive the future.
template <typename Work> std::future<std::invoke_result_t<Work&>> beside(const Work& work) {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
    }
}

} // namespace lorvane
