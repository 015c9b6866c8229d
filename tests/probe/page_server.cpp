#include "page_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace lorvane::test {

namespace {

// A head that never ends in a blank line is read only up to 64 KiB and then served from what
// arrived.
constexpr std::size_t longest_head = 64 * 1024;

// The zeroed address asks for port 0, so the system picks a free port and getsockname reads it
// back. On any failure -1 is returned and `port` is left as it was.
int listen_on_loopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Only the status line uses this; a code without an entry still gets a well-formed line.
std::string status_text(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

// True when `path` begins with `prefix`; an empty prefix matches every path.
bool starts_with(const std::string& path, const std::string& prefix) {
    return path.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

Reply html(std::string body) {
    return Reply{200, "Content-Type: text/html; charset=utf-8\r\n", std::move(body), false};
}

// listener_ is set before the acceptor thread starts, so accept_all always sees the open socket.
PageServer::PageServer() {
    listener_ = listen_on_loopback(port_);
    acceptor_ = std::thread([this] { accept_all(); });
}

PageServer::~PageServer() {
    {
        // The flag is set and the connections are shut down under the lock, so an acceptor or
        // silent reply that wakes afterwards sees `stopping_`.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        for (const int connection : connections_) {
            ::shutdown(connection, SHUT_RDWR);
        }
    }
    wake_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    // The acceptor is joined first, so answers_ no longer grows while it is iterated.
    acceptor_.join();
    for (std::thread& answer : answers_) {
        answer.join();
    }
    ::close(listener_);
}

// A later route for the same path replaces the earlier one; lookups compare whole paths, with the
// query already removed.
void PageServer::route(const std::string& path, Reply reply) {
    const std::lock_guard lock(mutex_);
    routes_[path] = std::move(reply);
}

std::string PageServer::address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Repeats count: two requests for /pop/a and one for /pop/b give 3 for "/pop/", where
// distinct_paths gives 2.
int PageServer::requests(const std::string& prefix) const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(seen_.begin(), seen_.end(), [&](const std::string& path) { return starts_with(path, prefix); }));
}

int PageServer::distinct_paths(const std::string& prefix) const {
    const std::lock_guard lock(mutex_);
    std::set<std::string> distinct;
    for (const std::string& path : seen_) {
        if (starts_with(path, prefix)) {
            distinct.insert(path);
        }
    }
    return static_cast<int>(distinct.size());
}

std::optional<std::chrono::steady_clock::time_point> PageServer::first_request_at() const {
    const std::lock_guard lock(mutex_);
    return first_request_at_;
}

// Only the record of requests is cleared; routes stay.
void PageServer::forget() {
    const std::lock_guard lock(mutex_);
    seen_.clear();
    first_request_at_.reset();
}

void PageServer::accept_all() {
    for (;;) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const std::lock_guard lock(mutex_);
        if (connection < 0 || stopping_) {
            if (connection >= 0) {
                ::close(connection);
            }
            return;
        }
        // The connection is recorded and its thread started under the lock. The destructor
        // therefore either finds it in connections_ or the acceptor sees `stopping_` and closes it
        // itself.
        connections_.push_back(connection);
        answers_.emplace_back([this, connection] { answer(connection); });
    }
}

void PageServer::answer(int connection) {
    serve(connection);
    const std::lock_guard lock(mutex_);
    // The connection is removed and closed under the same lock the destructor takes, so the
    // destructor never shuts down a descriptor that was already closed.
    connections_.erase(std::find(connections_.begin(), connections_.end(), connection));
    ::close(connection);
}

void PageServer::serve(int connection) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < longest_head) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return;
        }
        head.append(buffer, static_cast<std::size_t>(got));
    }
    // The path is taken between the first and second spaces: in "GET /jx?url=x HTTP/1.1", start is
    // 4 and the path is "/jx?url=x", then "/jx".
    const std::size_t start = head.find(' ') + 1;
    std::string path = head.substr(start, head.find(' ', start) - start);
    path = path.substr(0, path.find('?'));
    Reply reply{404, "Content-Type: text/plain\r\n", "not here", false};
    {
        std::unique_lock lock(mutex_);
        // The path is recorded before the route lookup, so 404 and silent requests are counted
        // too.
        seen_.push_back(path);
        if (!first_request_at_) {
            first_request_at_ = std::chrono::steady_clock::now();
        }
        if (const auto found = routes_.find(path); found != routes_.end()) {
            reply = found->second;
        }
        // A silent reply sends nothing and holds the connection open until the destructor sets
        // `stopping_`.
        if (reply.silent) {
            wake_.wait(lock, [this] { return stopping_; });
            return;
        }
    }
    // Content-Length and "Connection: close" let the client know where the body ends.
    const std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + status_text(reply.status) +
                               "\r\n" + reply.headers + "Content-Length: " + std::to_string(reply.body.size()) +
                               "\r\nConnection: close\r\n\r\n" + reply.body;
    for (std::size_t sent = 0; sent < answer.size();) {
        // send may take only part of the answer. MSG_NOSIGNAL turns a vanished peer into a failed
        // send instead of SIGPIPE, and a failed send stops the loop.
        const ssize_t put = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(put);
    }
    ::shutdown(connection, SHUT_WR);
    // Until the client has closed its side, so that it reads the whole answer.
    while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
}

// Nothing listens after the close, so connections are refused until something else takes the port.
int closed_port() {
    int port = 0;
    const int fd = listen_on_loopback(port);
    ::close(fd);
    return port;
}

} // namespace lorvane::test
