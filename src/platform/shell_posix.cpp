#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace lorvane {
namespace {

constexpr const char* opener_program = "xdg-open";
// What execvp searches when PATH is not set.
constexpr std::string_view default_search_path = "/bin:/usr/bin";
constexpr int exec_failed_status = 127;
constexpr int first_inherited_fd_to_close = 3;

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Searches PATH the way execvp does, but before forking: between fork and exec only
// async-signal-safe calls are allowed, and the search allocates.
std::string find_on_path(std::string_view name) {
    const char* env_path = std::getenv("PATH");
    std::string_view dirs = env_path != nullptr ? std::string_view(env_path) : default_search_path;
    while (true) {
        const std::size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        // An empty entry stands for the current directory.
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + std::string(name);
        if (is_executable_file(candidate)) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return {};
        }
        dirs.remove_prefix(colon + 1);
    }
}

// Runs in the grandchild: a session of its own, default signal handling, stdin from /dev/null, no
// descriptor of the program's left open, then the opener. Only async-signal-safe calls.
[[noreturn]] void exec_detached(const char* path, char* const* argv) {
    setsid();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        sigaction(sig, &default_action, nullptr);
    }
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigprocmask(SIG_SETMASK, &no_signals, nullptr);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) {
        dup2(null_fd, STDIN_FILENO);
    }
    close_range(first_inherited_fd_to_close, ~0U, 0);
    execve(path, argv, environ);
    _exit(exec_failed_status);
}

// What the watcher writes once the opener has ended.
constexpr unsigned char report_opened = 'o';
constexpr unsigned char report_failed = 'f';
// The watcher's end of the pipe, once it has let go of every other descriptor of the program.
constexpr int report_fd = first_inherited_fd_to_close;

// Runs in the watcher, init's child from the start: a session of its own, default signal handling except that a pipe
// nobody reads any more must not end it, no descriptor but the report's, then the opener as its
// child, whose end it reports. Only async-signal-safe calls.
[[noreturn]] void watch_opener(const char* path, char* const* argv, int report) {
    // What the terminal sends the program must not end the watcher and so report a failure.
    setsid();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        sigaction(sig, &action, nullptr);
    }
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
    // A descriptor of the program kept open here would keep its file or connection, or a lock of the
    // data file, for as long as the browser runs.
    if (report != report_fd) {
        dup2(report, report_fd);
    }
    close_range(report_fd + 1, ~0U, 0);

    unsigned char outcome = report_failed;
    const pid_t opener = fork();
    if (opener == 0) {
        exec_detached(path, argv);
    }
    if (opener > 0) {
        int status = 0;
        pid_t ended = -1;
        do {
            ended = waitpid(opener, &status, 0);
        } while (ended < 0 && errno == EINTR);
        if (ended == opener && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            outcome = report_opened;
        }
    }
    while (write(report_fd, &outcome, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
}

// Starts the watcher of `path` with `args` and waits only for the intermediate process, which
// leaves as soon as it has forked the watcher; init adopts the watcher, so neither it nor the opener
// ever becomes this program's zombie. The reading end of the report's pipe is returned, or -1.
int spawn_watched(const std::string& path, std::vector<std::string> args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    if (child == 0) {
        if (fork() == 0) {
            close(ends[0]);
            watch_opener(path.c_str(), argv.data(), ends[1]);
        }
        _exit(0);
    }
    close(ends[1]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return ends[0];
}

} // namespace

HandOff::~HandOff() {
    close_descriptor();
}

HandOff::HandOff(HandOff&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), outcome_(other.outcome_) {}

HandOff& HandOff::operator=(HandOff&& other) noexcept {
    if (this != &other) {
        close_descriptor();
        descriptor_ = std::exchange(other.descriptor_, -1);
        outcome_ = other.outcome_;
    }
    return *this;
}

void HandOff::close_descriptor() {
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
}

HandOffOutcome HandOff::outcome() {
    if (descriptor_ < 0) {
        return outcome_;
    }
    unsigned char report = 0;
    ssize_t got = -1;
    do {
        got = read(descriptor_, &report, 1);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return HandOffOutcome::pending;
    }
    outcome_ = got == 1 && report == report_opened ? HandOffOutcome::opened : HandOffOutcome::failed;
    close_descriptor();
    return outcome_;
}

HandOff open_with_desktop(const Utf8& address) {
    if (address.value.empty()) {
        return {};
    }
    const std::string path = find_on_path(opener_program);
    if (path.empty()) {
        return {};
    }
    const int report = spawn_watched(path, {opener_program, address.value});
    return report < 0 ? HandOff() : HandOff(report);
}

} // namespace lorvane
