#pragma once

// An HTTP server of the benchmark's own on 127.0.0.1, for the cases in which the network keeps the
// program waiting.

#include "text/text.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace lorvane::bench {

// Answers every request with a small titled page after `delay`, or never when it is told to stay
// silent: it accepts the connection and holds it open. It stops, and lets go of every connection,
// with itself.
class SlowServer {
public:
    SlowServer(bool silent, std::chrono::milliseconds delay);
    ~SlowServer();
    SlowServer(const SlowServer&) = delete;
    SlowServer& operator=(const SlowServer&) = delete;

    Text address(const char* path) const;

private:
    void accept_all();
    void answer(int connection);

    const bool silent_;
    const std::chrono::milliseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread acceptor_;
    std::vector<std::thread> answers_;
};

} // namespace lorvane::bench
