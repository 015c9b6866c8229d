#pragma once

// Inside the HTTP client: the GETs under way on one libcurl multi handle, moved on by whichever
// thread owns the set. The blocking fetch runs a set of one in the caller's thread; the background
// transfers run one set with every transfer in it on a thread of their own. Only http.cpp uses it.

#include "platform/http.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace lorvane {

class TransferSet {
public:
    using Done = std::function<void(HttpResponse)>;
    // One transfer's handles and what it has received; its libcurl callbacks are handed it.
    struct Running;

    TransferSet();
    // Abandons every transfer still under way. Never waits for a host name being looked up: its
    // lookup is left to finish on its own.
    ~TransferSet();
    TransferSet(const TransferSet&) = delete;
    TransferSet& operator=(const TransferSet&) = delete;

    // Starts the GET of `address` under `id`, within `limits`. `done` runs in run() when it ends, or
    // before add returns when it cannot start (an address libcurl cannot parse, a client that cannot
    // be made).
    void add(std::uint64_t id, const Utf8& address, const HttpSettings& settings, const FetchLimits& limits, Done done);
    // Ends the transfer `id` without an answer; nothing when there is none.
    void abandon(std::uint64_t id);
    void abandon_all();
    bool empty() const { return running_.empty(); }

    // Waits until the network has something for a transfer, wake() is called or `longest` has passed,
    // then moves every transfer on. The `done` of each one that ended runs here, after it has left
    // the set; it must not touch the set.
    void run(std::chrono::milliseconds longest);
    // Ends the wait of run() at once, or the next one when none is under way. From any thread.
    void wake() const;

private:
    struct MultiDeleter {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };

    void finish_ended();
    // Takes the transfer off the multi handle; it is still in running_.
    void detach(Running& running);

    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::unordered_map<std::uint64_t, std::unique_ptr<Running>> running_;
};

} // namespace lorvane
