#pragma once

// Fetching pages away from the GUI thread. Every fetch is under way at once on the HTTP client's own
// thread; the answer comes back to the GUI thread, to whoever asked, as long as it is still there.

#include "platform/http.h"
#include "text/text.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <deque>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace lorvane {

// Asks for `address` and returns at once. `done` runs later on the GUI thread with the answer (an
// empty body and status 0 when the fetch failed), unless `receiver` is gone by then or the fetch
// was abandoned; a fetch whose receiver is destroyed is abandoned with it, and its server let go of.
// A fetcher may also answer before it returns. A fetch is asked for within the client's own limits
// or within limits of its own (FetchLimits); a stand-in that takes no limits answers both kinds.
class PageFetcher {
public:
    using Done = std::function<void(const HttpResponse&)>;
    using WithLimits = std::function<void(const Text& address, const FetchLimits& limits, QObject& receiver, Done done)>;

    PageFetcher() = default;
    template <typename Fetch>
        requires std::is_invocable_v<Fetch&, const Text&, const FetchLimits&, QObject&, Done>
    PageFetcher(Fetch fetch) : fetch_(std::move(fetch)) {}
    template <typename Fetch>
        requires(std::is_invocable_v<Fetch&, const Text&, QObject&, Done> &&
                 !std::is_invocable_v<Fetch&, const Text&, const FetchLimits&, QObject&, Done>)
    PageFetcher(Fetch fetch)
        : fetch_([fetch = std::move(fetch)](const Text& address, const FetchLimits&, QObject& receiver,
                                            Done done) mutable { fetch(address, receiver, std::move(done)); }) {}

    void operator()(const Text& address, QObject& receiver, Done done) const {
        fetch_(address, FetchLimits{}, receiver, std::move(done));
    }
    void operator()(const Text& address, const FetchLimits& limits, QObject& receiver, Done done) const {
        fetch_(address, limits, receiver, std::move(done));
    }
    explicit operator bool() const { return static_cast<bool>(fetch_); }

private:
    WithLimits fetch_;
};

class BackgroundFetcher : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackgroundFetcher)

public:
    // At most `per_receiver` fetches of one receiver run at once; its others wait for them. The
    // fetches of another receiver never wait for these: a title or the announcement is fetched at
    // once while the link manager checks hundreds of links.
    explicit BackgroundFetcher(HttpSettings settings = {}, int per_receiver = default_per_receiver,
                               QObject* parent = nullptr);
    // Abandons what is left and returns at once, also while a host name is still being looked up.
    ~BackgroundFetcher() override;

    // Far more than the links a user keeps silent at once, so that checking them all takes one stall
    // time, and few enough that the sockets of one window stay well within the process's limit.
    static constexpr int default_per_receiver = 128;

    void fetch(const Text& address, QObject& receiver, std::function<void(const HttpResponse&)> done,
               const FetchLimits& limits = {});

    // Abandons every fetch that waits or runs: none of their `done` runs.
    void abandon_all();

    // Fetches through this fetcher, which must outlive every use of the function.
    PageFetcher as_fetcher();

    // Fetches asked for and not yet answered or abandoned.
    int pending() const;

private:
    struct Fetch {
        QObject* receiver = nullptr;
        Text address;
        std::function<void(const HttpResponse&)> done;
        FetchLimits limits;
        std::uint64_t transfer = 0; // of transfers_, once started
    };
    // One receiver's fetches: how many run, and the ones that wait their turn, oldest first.
    struct Receiver {
        QPointer<QObject> object;
        int running = 0;
        std::deque<std::uint64_t> waiting;
        QMetaObject::Connection gone;
    };

    void start(std::uint64_t id, Fetch& fetch);
    // Starts the receiver's waiting fetches while it has room.
    void start_waiting(Receiver& receiver);
    void deliver(std::uint64_t id, const HttpResponse& response);
    // Abandons every fetch of a receiver that is gone: nobody waits for their answers.
    void abandon_receiver(QObject* receiver);

    const int per_receiver_;
    // GUI thread only, except for the transfers' own thread, which posts answers to this object.
    HttpTransfers transfers_;
    std::uint64_t next_id_ = 1;
    std::unordered_map<std::uint64_t, Fetch> fetches_;
    std::unordered_map<QObject*, Receiver> receivers_;
};

} // namespace lorvane
