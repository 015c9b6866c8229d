#include "platform/transfer_set.h"

#include <array>
#include <mutex>
#include <utility>

// Closing the program must not wait for a host name lookup that libcurl's resolver thread is still
// doing; CURLOPT_QUICK_EXIT leaves such a thread to finish on its own.
#if LIBCURL_VERSION_NUM < 0x075700
#error "libcurl 7.87 or later is needed (CURLOPT_QUICK_EXIT)"
#endif

namespace lorvane {

namespace {

constexpr const char* user_agent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* accept_header = "Accept: */*";
constexpr const char* allowed_protocols = "http,https";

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

} // namespace

// One GET under way: its handles, the body so far and when anything last arrived. libcurl's own
// low-speed check averages over a window of several seconds, so a server that goes silent after a
// burst would be given that much longer; the stall time is measured here from the last byte instead.
struct TransferSet::Running {
    std::uint64_t id = 0;
    Done done;
    std::unique_ptr<CURLU, UrlDeleter> url;
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    std::unique_ptr<CURL, EasyDeleter> easy;
    bool attached = false; // added to the multi handle
    std::string body;
    std::size_t body_limit = http_body_limit;
    bool cut = false; // more was offered than body_limit
    Clock::time_point start = Clock::now();
    Clock::time_point last_arrival = start;
    Clock::duration stall_limit{};
};

namespace {

using Running = TransferSet::Running;

// Keeps the body up to the limit. Returning less than was offered makes libcurl abandon the
// transfer, which keeps what was stored.
std::size_t store_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& running = *static_cast<Running*>(user);
    running.last_arrival = Clock::now();
    const std::size_t offered = size * count;
    const std::size_t room = running.body_limit - running.body.size();
    const std::size_t taken = offered < room ? offered : room;
    running.body.append(data, taken);
    running.cut = running.cut || taken < offered;
    return taken;
}

// Header lines count as arrivals too; they are not kept.
std::size_t note_header(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<Running*>(user)->last_arrival = Clock::now();
    return size * count;
}

// Called by libcurl each time the set moves its transfers on, also while nothing arrives;
// non-zero abandons.
int check_stall(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& running = *static_cast<const Running*>(user);
    return Clock::now() - running.last_arrival > running.stall_limit ? 1 : 0;
}

HttpOutcome outcome_of(CURLcode result, const Running& running) {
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
    case CURLE_TOO_MANY_REDIRECTS:
        return HttpOutcome::too_many_redirects;
    case CURLE_WRITE_ERROR:
        // store_body refuses what goes beyond the body limit: the answer is cut, not broken.
        return running.cut ? HttpOutcome::completed : HttpOutcome::failed;
    default:
        return HttpOutcome::failed;
    }
}

// The request in the form the program has always sent, with the limits of `settings` and `limits`.
// False when a handle cannot be made or the address cannot be parsed.
bool prepare(Running& running, const Utf8& address, const HttpSettings& settings, const FetchLimits& limits) {
    // Spaces and bytes above 0x7F are percent-encoded as a browser would send them; an address
    // libcurl still cannot parse, one without a scheme among them, fetches nothing.
    running.url.reset(curl_url());
    if (!running.url ||
        curl_url_set(running.url.get(), CURLUPART_URL, address.value.c_str(), CURLU_URLENCODE) != CURLUE_OK) {
        return false;
    }
    const CurlClient& client = CurlClient::instance();
    running.easy.reset(curl_easy_init());
    running.headers.reset(curl_slist_append(nullptr, accept_header));
    if (!running.easy || !running.headers) {
        return false;
    }
    running.stall_limit = std::chrono::seconds(settings.stall_timeout_s);
    running.body_limit = limits.body_bytes;
    CURL* e = running.easy.get();
    curl_easy_setopt(e, CURLOPT_PRIVATE, &running);
    curl_easy_setopt(e, CURLOPT_CURLU, running.url.get());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, allowed_protocols);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, allowed_protocols);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(e, CURLOPT_USERAGENT, user_agent);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, running.headers.get());
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, limits.redirects);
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
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &running);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &note_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &running);
    // The GUI process has other threads; libcurl must not use signals for its time-outs.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // An abandoned transfer lets go of a name lookup under way instead of waiting for its end.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &store_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &running);
    return true;
}

} // namespace

TransferSet::TransferSet() : multi_(curl_multi_init()) {
    CurlClient::instance();
}

TransferSet::~TransferSet() {
    abandon_all();
}

void TransferSet::add(std::uint64_t id, const Utf8& address, const HttpSettings& settings, const FetchLimits& limits,
                      Done done) {
    auto running = std::make_unique<Running>();
    running->id = id;
    if (!multi_ || !prepare(*running, address, settings, limits) ||
        curl_multi_add_handle(multi_.get(), running->easy.get()) != CURLM_OK) {
        done(HttpResponse::failure());
        return;
    }
    running->attached = true;
    running->done = std::move(done);
    // The time a check reports runs from here: the start of this transfer, whatever waited before it.
    running->start = Clock::now();
    running->last_arrival = running->start;
    running_[id] = std::move(running);
}

void TransferSet::detach(Running& running) {
    if (running.attached) {
        curl_multi_remove_handle(multi_.get(), running.easy.get());
        running.attached = false;
    }
}

void TransferSet::abandon(std::uint64_t id) {
    const auto found = running_.find(id);
    if (found == running_.end()) {
        return;
    }
    detach(*found->second);
    running_.erase(found);
}

void TransferSet::abandon_all() {
    for (auto& [id, running] : running_) {
        detach(*running);
    }
    running_.clear();
}

void TransferSet::run(std::chrono::milliseconds longest) {
    if (!multi_) {
        return;
    }
    curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(longest.count()), nullptr);
    int still_running = 0;
    curl_multi_perform(multi_.get(), &still_running);
    finish_ended();
}

void TransferSet::wake() const {
    if (multi_) {
        curl_multi_wakeup(multi_.get());
    }
}

void TransferSet::finish_ended() {
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        const CURLcode result = message->data.result;
        void* user = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
        auto& running = *static_cast<Running*>(user);
        // The message belongs to the handle: nothing of it is read after the handle has left.
        long status = 0;
        curl_easy_getinfo(running.easy.get(), CURLINFO_RESPONSE_CODE, &status);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - running.start);
        const HttpOutcome outcome = outcome_of(result, running);
        detach(running);
        const auto found = running_.find(running.id);
        const std::unique_ptr<Running> ended = std::move(found->second);
        running_.erase(found);
        // A failure before the body leaves it empty, one part-way leaves what arrived.
        ended->done(HttpResponse{status, Bytes{std::move(ended->body)}, outcome, elapsed.count(), ended->cut});
    }
}

} // namespace lorvane
