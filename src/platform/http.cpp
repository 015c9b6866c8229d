#include "platform/http.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace lorvane {
namespace {

constexpr const char* user_agent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* accept_header = "Accept: */*";
constexpr const char* allowed_protocols = "http,https";
constexpr long max_redirects = 10;

using Clock = std::chrono::steady_clock;

// libcurl is initialised once, on the first fetch, and kept for the life of the process: it is
// never cleaned up, so no fetch can meet a torn-down client while the program exits. The share
// handle keeps cookies, resolved names and TLS sessions from one fetch to the next.
class CurlClient {
public:
    CurlClient() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        share_ = curl_share_init();
        if (share_ == nullptr) {
            return;
        }
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlClient::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlClient::unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    CURLSH* share() const { return share_; }

    static CurlClient& instance() {
        static CurlClient* client = new CurlClient;
        return *client;
    }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<CurlClient*>(self)->locks_.at(static_cast<std::size_t>(data)).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<CurlClient*>(self)->locks_.at(static_cast<std::size_t>(data)).unlock();
    }

    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One fetch under way: the body so far and when anything last arrived. libcurl's own low-speed
// check averages over a window of several seconds, so a server that goes silent after a burst
// would be given that much longer; the stall time is measured here from the last byte instead.
struct Transfer {
    std::string body;
    Clock::time_point last_arrival = Clock::now();
    Clock::duration stall_limit;
};

// Keeps the body up to the limit. Returning less than was offered makes libcurl abandon the
// transfer, which keeps what was stored.
std::size_t store_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.last_arrival = Clock::now();
    const std::size_t offered = size * count;
    const std::size_t room = http_body_limit - transfer.body.size();
    const std::size_t taken = offered < room ? offered : room;
    transfer.body.append(data, taken);
    return taken;
}

// Header lines count as arrivals too; they are not kept.
std::size_t note_header(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<Transfer*>(user)->last_arrival = Clock::now();
    return size * count;
}

// Called by libcurl at least about once a second, also while nothing arrives; non-zero abandons.
int check_stall(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    return Clock::now() - transfer.last_arrival > transfer.stall_limit ? 1 : 0;
}

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// How often a transfer that waits for the network looks whether it has been abandoned.
constexpr int abandon_check_ms = 50;

// The transfer's own result code, once it has ended on `multi`.
CURLcode transfer_result(CURLM* multi) {
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
            return message->data.result;
        }
    }
    return CURLE_OK;
}

// Runs the transfer on a multi handle of its own, so that it can be abandoned between two waits for
// the network; the transfer's result code when it ran to its end, nothing when abandoned.
std::optional<CURLcode> perform(CURL* easy, const std::atomic<bool>* abandoned) {
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    bool finished = true;
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            break;
        }
        if (running == 0) {
            break;
        }
        if (abandoned != nullptr && abandoned->load()) {
            finished = false;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, abandon_check_ms, nullptr);
    }
    const CURLcode result = finished ? transfer_result(multi.get()) : CURLE_OK;
    curl_multi_remove_handle(multi.get(), easy);
    if (!finished) {
        return std::nullopt;
    }
    return result;
}

HttpOutcome outcome_of(CURLcode result, const Transfer& transfer) {
    switch (result) {
    case CURLE_OK:
        return HttpOutcome::completed;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpOutcome::connect_failed;
    case CURLE_OPERATION_TIMEDOUT:
    // Only the stall check aborts from the progress callback.
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpOutcome::timed_out;
    case CURLE_WRITE_ERROR:
        // store_body refuses what goes beyond the body limit: the answer is cut, not broken.
        return transfer.body.size() >= http_body_limit ? HttpOutcome::completed : HttpOutcome::failed;
    default:
        return HttpOutcome::failed;
    }
}

HttpResponse curl_get(const std::string& utf8_address, const HttpSettings& settings,
                      const std::atomic<bool>* abandoned) {
    // Spaces and bytes above 0x7F are percent-encoded as a browser would send them; an address
    // libcurl still cannot parse, one without a scheme among them, fetches nothing.
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    HttpResponse failure;
    failure.outcome = HttpOutcome::failed;
    if (!url || curl_url_set(url.get(), CURLUPART_URL, utf8_address.c_str(), CURLU_URLENCODE) != CURLUE_OK) {
        return failure;
    }
    CurlClient& client = CurlClient::instance();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(curl_slist_append(nullptr, accept_header));
    if (!easy || !headers) {
        return failure;
    }
    Transfer transfer;
    transfer.stall_limit = std::chrono::seconds(settings.stall_timeout_s);
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_CURLU, url.get());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, allowed_protocols);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, allowed_protocols);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(e, CURLOPT_USERAGENT, user_agent);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, max_redirects);
    // Cookies live in memory for the life of the process, shared by all fetches.
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
    if (client.share() != nullptr) {
        curl_easy_setopt(e, CURLOPT_SHARE, client.share());
    }
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.ca_file.empty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, settings.ca_file.c_str());
    }
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, settings.connect_timeout_s);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, settings.total_timeout_s);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &check_stall);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &note_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    // The GUI process has other threads; libcurl must not use signals for its time-outs.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &store_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    // A failure before the body leaves it empty, one part-way leaves what arrived.
    const Clock::time_point start = Clock::now();
    transfer.last_arrival = start;
    const std::optional<CURLcode> result = perform(e, abandoned);
    if (!result) {
        return failure;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    const HttpOutcome outcome = outcome_of(*result, transfer);
    return HttpResponse{status, Bytes{std::move(transfer.body)}, outcome, elapsed.count()};
}

} // namespace

HttpResponse http_request(const Utf8& address, const HttpSettings& settings, const std::atomic<bool>* abandoned) {
    return curl_get(address.value, settings, abandoned);
}

Bytes http_get(const Utf8& address, const HttpSettings& settings) {
    return curl_get(address.value, settings, nullptr).body;
}

} // namespace lorvane
