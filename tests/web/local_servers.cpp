/*
 * Starts a helper script under the configured Python interpreter the first time local_servers() is
 * called, reads one start line from its standard output naming the ports and a CA file, and stops
 * it when the program exits. The child's standard input is a pipe that this process holds open.
 * Closing that pipe in the destructor lets the script end. The destructor then waits up to
 * stop_timeout before killing the child and removing its temporary directory. closed_port and
 * UnansweredPort build loopback ports that refuse or never answer connections.
 */
#include "local_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

// Declared so posix_spawn can hand the child this process's environment unchanged.
extern char** environ;

namespace lorvane::testing {
namespace {

// Bounds the whole wait for the start line, not each read, because read_line recomputes the time
// left before every poll.
constexpr int start_timeout_ms = 30000;
// Connections that fill a listen queue of length 0 (the kernel allows one more than the length).
constexpr int queue_fillers = 3;
// The fillers connect without blocking, so this pause gives the kernel time to finish their
// handshakes before the constructor returns.
constexpr auto queue_fill_wait = std::chrono::milliseconds(100);
constexpr auto stop_timeout = std::chrono::seconds(5);
// With stop_timeout this allows about 250 WNOHANG checks (5000 ms / 20 ms) before SIGKILL.
constexpr auto stop_poll = std::chrono::milliseconds(20);

class ServerProcess {
public:
    ServerProcess() {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array; the
        // resulting path is the script's last argument.
        char dir_template[] = "/tmp/lorvane-web-servers-XXXXXX";
        if (mkdtemp(dir_template) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir_ = dir_template;
        int to_child[2];
        int from_child[2];
        // O_CLOEXEC keeps every pipe descriptor from surviving exec. The dup2 file actions below
        // give the child its own ends as fds 0 and 1, without the close-on-exec flag. Otherwise
        // the child would also hold the write end of its own stdin and never see end-of-file.
        if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
        // posix_spawn, unlike posix_spawnp, uses argv[0] as a path without a PATH search; args
        // outlives the call, so the pointers in argv stay valid.
        std::vector<std::string> args{LORVANE_PYTHON, LORVANE_LOCAL_SERVERS_SCRIPT, dir_};
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends so that a read on from_child[0] returns 0 once the
        // script closes its output or exits.
        close(to_child[0]);
        close(from_child[1]);
        stdin_fd_ = to_child[1];
        if (rc != 0) {
            close(from_child[0]);
            throw std::runtime_error("cannot start " LORVANE_LOCAL_SERVERS_SCRIPT);
        }
        // Only the first newline-terminated line is read; the read end is closed at once, so later
        // output from the script is never consumed.
        const std::string line = read_line(from_child[0]);
        close(from_child[0]);
        parse(line);
    }

    ~ServerProcess() {
        // Closing its standard input ends the script; it is killed if it lingers.
        close(stdin_fd_);
        const auto deadline = std::chrono::steady_clock::now() + stop_timeout;
        // A return of 0 means the child still runs; its pid or -1 ends the loop.
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(stop_poll);
        }
        // The error_code overload does not throw, which matters in a destructor that runs at
        // program exit.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const LocalServers& servers() const { return servers_; }

private:
    // Reads in chunks until a newline arrives, joining a line written in several pieces, and drops
    // whatever follows the newline. A poll timeout or error throws, and so does a deadline already
    // passed. A read of 0 means the script closed its output before finishing the line.
    static std::string read_line(int fd) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(start_timeout_ms);
        while (line.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                throw std::runtime_error("the local servers did not start in time");
            }
            char buffer[256];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                throw std::runtime_error("the local servers ended before starting");
            }
            line.append(buffer, static_cast<std::size_t>(n));
        }
        return line.substr(0, line.find('\n'));
    }

    // Splits on whitespace, then each word at its first '='. Unknown keys are ignored, and
    // std::stoi throws on a non-numeric port. For example, "http=8080 https=8443
    // https_wrong_name=8444 ca=/d/ca.pem" fills all four fields.
    void parse(const std::string& line) {
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            const std::string key = word.substr(0, eq);
            const std::string value = word.substr(eq + 1);
            if (key == "http") {
                servers_.http_port = std::stoi(value);
            } else if (key == "https") {
                servers_.https_port = std::stoi(value);
            } else if (key == "https_wrong_name") {
                servers_.https_wrong_name_port = std::stoi(value);
            } else if (key == "ca") {
                servers_.ca_file = value;
            }
        }
        // The ca key is not required by this check; any port left at 0 counts as a failed start.
        if (servers_.http_port == 0 || servers_.https_port == 0 || servers_.https_wrong_name_port == 0) {
            throw std::runtime_error("unexpected start line from the local servers: " + line);
        }
    }

    std::string dir_;
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    LocalServers servers_;
};

} // namespace

std::string LocalServers::http(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(http_port) + path;
}

std::string LocalServers::https(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(https_port) + path;
}

const LocalServers& local_servers() {
    // The function-local static is built on the first call, once even across threads, and
    // destroyed at exit, so all tests share one server process. If its constructor throws, the
    // next call tries again.
    static ServerProcess process;
    return process.servers();
}

namespace {

// Binds `fd` to a free port on 127.0.0.1 and returns its address.
sockaddr_in bind_loopback(int fd) {
    // The zeroed sin_port asks the kernel for a free port, which getsockname then writes back into
    // address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot bind a port on 127.0.0.1");
    }
    return address;
}

} // namespace

int closed_port() {
    // The lambda runs once; its socket is never closed or listened on, so the port stays bound and
    // connections to it are refused.
    static const int port = [] {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        return static_cast<int>(ntohs(bind_loopback(fd).sin_port)); // the socket stays open, unlistened
    }();
    return port;
}

UnansweredPort::UnansweredPort() : listener_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address = bind_loopback(listener_);
    port_ = ntohs(address.sin_port);
    // The fillers connect without blocking and so return before their handshakes finish. Once they
    // fill the zero-length queue, the SYN of any further attempt is dropped.
    listen(listener_, 0);
    for (int i = 0; i < queue_fillers; ++i) {
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers_.push_back(filler);
    }
    std::this_thread::sleep_for(queue_fill_wait);
}

UnansweredPort::~UnansweredPort() {
    // The fillers close before the listener, so no queued connection outlives the listening socket
    // here.
    for (const int filler : fillers_) {
        close(filler);
    }
    close(listener_);
}

} // namespace lorvane::testing
