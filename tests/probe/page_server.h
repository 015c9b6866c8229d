#pragma once

// A small HTTP server of the probe's tests on 127.0.0.1: each path answers with the reply it was given
// (or 404), or, when told to stay silent, accepts the connection and never answers. Two of them make
// two origins. It counts the requests of each path, so that a test sees what a page asked for.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lorvane::test {

struct Reply {
    int status = 200;
    std::string headers; // extra header lines, each ending in \r\n
    std::string body;
    bool silent = false;
};

// A page of UTF-8 HTML.
Reply html(std::string body);

class PageServer {
public:
    PageServer();
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Set before the server is asked for the path.
    void route(const std::string& path, Reply reply);
    // http://127.0.0.1:<port> followed by `path`.
    std::string address(const std::string& path) const;
    // Requests whose path (without its query) starts with `prefix`.
    int requests(const std::string& prefix) const;
    // Distinct such paths asked for.
    int distinct_paths(const std::string& prefix) const;
    // When the first request arrived since the last forget(), if one did.
    std::optional<std::chrono::steady_clock::time_point> first_request_at() const;
    void forget();

private:
    void accept_all();
    void answer(int connection);
    void serve(int connection);

    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, Reply> routes_;
    std::vector<std::string> seen_;
    std::optional<std::chrono::steady_clock::time_point> first_request_at_;
    std::vector<int> connections_;
    std::thread acceptor_;
    std::vector<std::thread> answers_;
};

// A port on 127.0.0.1 that was free a moment ago and has nothing listening: connections are refused.
int closed_port();

} // namespace lorvane::test
