#pragma once

// The thin layer over the HTTP client (libcurl). GETs in the form the program has always sent:
// HTTP/1.0, an old Internet Explorer user agent, "Accept: */*" and nothing else of its own; one at a
// time in the caller's thread, or many at once in the background.

#include "text/text.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lorvane {

// Limits of one fetch. The defaults are the program's own; tests shorten the time-outs and trust the
// certificate authority they made. Certificate checks are never switched off.
struct HttpSettings {
    long connect_timeout_s = 10;
    // A transfer that receives nothing for this long is abandoned.
    long stall_timeout_s = 15;
    long total_timeout_s = 30;
    // Certificate authorities to trust instead of the system's store; empty: the system's store.
    std::string ca_file;
};

// The largest body a fetch keeps. A larger one is cut off here and what arrived up to it is returned.
inline constexpr std::size_t http_body_limit = 16 * 1024 * 1024;
// The most redirects a fetch follows; one more fails the fetch.
inline constexpr long http_redirect_limit = 10;

// What one fetch may take in, beside the settings of the client it runs on: a page of the program's
// own takes the client's limits, a list of links from a stranger's server tighter ones.
struct FetchLimits {
    std::size_t body_bytes = http_body_limit;
    long redirects = http_redirect_limit;
};

// How a transfer ended. A link check tells a server that cannot be reached from one that does not
// answer in time, so the two failures are told apart from the rest.
enum class HttpOutcome {
    completed,          // the answer arrived whole, whatever its status (or was cut at the body limit)
    connect_failed,     // no connection: refused, unreachable, or the name not found
    timed_out,          // the connect, stall or total time-out ran out, before or during the answer
    too_many_redirects, // one redirect more than the fetch may follow
    failed,             // anything else: a TLS or protocol failure, a broken connection, an unusable address
};

// What a GET brought back: the status of the last response (0 when none arrived) and its body, or
// what arrived of it; how the transfer ended and how long it took, from the start of the transfer
// until its end, in milliseconds. An answer built without an outcome counts as a complete one.
// `cut`: the body went on beyond the fetch's limit, and `body` is its part up to the limit.
struct HttpResponse {
    long status = 0;
    Bytes body;
    HttpOutcome outcome = HttpOutcome::completed;
    std::int64_t elapsed_ms = 0;
    bool cut = false;

    // What a GET gives that sent nothing: no status, no body, failed.
    static HttpResponse failure() {
        HttpResponse nothing;
        nothing.outcome = HttpOutcome::failed;
        return nothing;
    }
};

// Blocking GET of `address`, as http_get, with the status. Setting `abandoned` from another thread
// ends the transfer within a fraction of a second; an abandoned request gives nothing.
HttpResponse http_request(const Utf8& address, const HttpSettings& settings,
                          const std::atomic<bool>* abandoned = nullptr, const FetchLimits& limits = {});

// Blocking GET of `address` (UTF-8, without its fragment). Only http and https, also after a
// redirect. Returns the body of any response whatever its status, what arrived before a failure
// part-way, or the empty buffer when nothing arrived (unparsable address, refused connection, TLS
// failure, time-out).
Bytes http_get(const Utf8& address, const HttpSettings& settings = {});

// GETs as http_request makes them, all under way at once on one thread of their own: a server that
// keeps silent holds up nothing but its own transfer, however many there are. The thread starts with
// the first transfer, so a program that never fetches has none.
class HttpTransfers {
public:
    using Done = std::function<void(HttpResponse)>;

    explicit HttpTransfers(HttpSettings settings = {});
    // Abandons every transfer and ends the thread at once, also while a host name is still being
    // looked up: the lookup is left to finish on its own, and the program can end before it does.
    ~HttpTransfers();
    HttpTransfers(const HttpTransfers&) = delete;
    HttpTransfers& operator=(const HttpTransfers&) = delete;

    // Starts the GET of `address` within `limits` and returns its number. `done` runs on the
    // transfers' thread with the answer, unless the transfer is abandoned first; it must be quick,
    // since every other transfer waits while it runs, and must not call back into this object.
    std::uint64_t start(const Utf8& address, Done done, const FetchLimits& limits = {});
    // Lets go of the transfer and its server at once. One that is ending at this moment may still
    // run its `done`.
    void abandon(std::uint64_t transfer);

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

} // namespace lorvane
