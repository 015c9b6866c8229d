/*
 * Runs a loopback HTTP server: the constructor binds a port the kernel picks and starts one
 * acceptor thread, which gives each accepted connection a thread of its own. A connection thread
 * either answers after delay_ or, when silent, holds the connection open until shutdown. All
 * threads share stopping_ under mutex_, and wake_ wakes the waiters when the destructor sets it.
 */
#include "local_server.h"

#include "measure.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace lorvane::bench {

namespace {

// A hundred link checks connect at once; none of them may wait for the kernel to retry its SYN.
constexpr int listen_backlog = 128;

} // namespace

SlowServer::SlowServer(bool silent, std::chrono::milliseconds delay) : silent_(silent), delay_(delay) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is still 0 from the value-initialisation, so bind takes a free port and getsockname
    // writes the chosen one back into address.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, listen_backlog) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        fail("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_all(); });
}

SlowServer::~SlowServer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // With stopping_ set, the shutdown makes the acceptor's accept fail so it returns. The
    // acceptor is joined before answers_ is walked, since only it adds threads there.
    wake_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    for (std::thread& answer : answers_) {
        answer.join();
    }
}

Text SlowServer::address(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void SlowServer::accept_all() {
    for (;;) {
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        const std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(connection);
            return;
        }
        answers_.emplace_back([this, connection] { answer(connection); });
    }
}

void SlowServer::answer(int connection) {
    {
        std::unique_lock lock(mutex_);
        // Waits out delay_ unless stopping_ turns true first. A silent server, or a stopping one,
        // then keeps the connection until the destructor runs.
        const bool stopped = wake_.wait_for(lock, delay_, [this] { return stopping_; });
        if (stopped || silent_) {
            wake_.wait(lock, [this] { return stopping_; });
            ::close(connection);
            return;
        }
    }
    const std::string body = "<html><head><title>slow page</title></head></html>";
    const std::string response =
        "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // MSG_NOSIGNAL makes sending to a client that has already hung up a failed send rather than a
    // SIGPIPE; the result is not looked at.
    [[maybe_unused]] const ssize_t sent = ::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
    ::close(connection);
}

} // namespace lorvane::bench
