/*
 * Starts a child with posix_spawn, with its standard output and standard input joined to pipes
 * whose other ends the test keeps, and a pidfd that becomes readable when the child ends. fill
 * reads the output pipe into a buffer, and next_line cuts whole lines from that buffer;
 * remaining_lines calls next_line again and again under one shared deadline. wait_for_exit reaps
 * the child with waitpid and keeps its status, so later calls return that status at once. Standard
 * error is not redirected: the child writes to the test's own.
 */
#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lorvane::test {

namespace {

using Clock = std::chrono::steady_clock;

// poll waits without end on a negative timeout, so a deadline already passed is clamped to 0,
// which only looks and returns; a deadline 5 ms in the past gives -5, sent as 0.
int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args,
                           const std::optional<std::vector<std::string>>& environment) {
    int pipe_fds[2];
    int input_fds[2];
    // O_CLOEXEC keeps both pipes out of any other child this process starts, so the end of this
    // child's output is seen once it alone has closed the write end; the dup2 copies on
    // descriptors 1 and 0 do not carry the flag and survive exec.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (::pipe2(input_fds, O_CLOEXEC) != 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input_fds[0], STDIN_FILENO);
    std::vector<char*> argv;
    // argv needs char pointers into strings that live until posix_spawn returns; they are taken
    // only after the copy is complete, so no reallocation moves them.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // With no environment given this list stays empty and environ is passed instead of envp.
    std::vector<std::string> variables = environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    // posix_spawn, not posix_spawnp, so args[0] must be a path; PATH is not searched.
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    ::close(input_fds[0]);
    // The child's ends are closed just above, so the test holds no write end of the output pipe
    // and read returns 0 once the child and whatever inherited its output have closed it.
    output_ = pipe_fds[0];
    input_ = input_fds[1];
    // A constructor that throws runs no destructor, so the descriptors are closed here.
    if (rc != 0) {
        ::close(output_);
        ::close(input_);
        throw std::runtime_error("cannot start " + args.at(0));
    }
    // Readable once the child has ended: its end is waited for, not polled.
    exited_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    // The child is already running at this point, so it is killed and reaped before throwing,
    // leaving no zombie.
    if (exited_ < 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(output_);
        ::close(input_);
        throw std::runtime_error("pidfd_open failed");
    }
}

ChildProcess::~ChildProcess() {
    // Once reaped the pid may belong to another process, so only an unreaped child is killed.
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(output_);
    ::close(input_);
    ::close(exited_);
}

// Reads at most one 4096-byte chunk, waiting until the deadline; true when bytes came in or the
// read was interrupted, false on timeout, end of output or error, and false at once after the end
// has been seen.
bool ChildProcess::fill(Clock::time_point deadline) {
    if (ended_) {
        return false;
    }
    pollfd p{output_, POLLIN, 0};
    const int ready = ::poll(&p, 1, milliseconds_until(deadline));
    if (ready <= 0) {
        return false;
    }
    char buffer[4096];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n <= 0) {
        // read returns 0 when no write end is open; EINTR leaves ended_ false and returns true, so
        // the caller polls again.
        ended_ = n == 0 || errno != EINTR;
        return !ended_;
    }
    buffered_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// Buffered lines are returned before any read, so a zero timeout still yields them; from
// "ready\nst" it returns "ready" and keeps "st". A last line without a line feed is never
// returned.
std::optional<std::string> ChildProcess::next_line(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const std::size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        if (!fill(deadline)) {
            return std::nullopt;
        }
    }
}

std::vector<std::string> ChildProcess::remaining_lines(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::vector<std::string> lines;
    // Each call gets what is left of one deadline; the loop stops at the first nothing, whether
    // end of output or time up.
    while (auto line = next_line(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()))) {
        lines.push_back(*line);
    }
    return lines;
}

bool ChildProcess::send_line(const std::string& line) {
    const std::string out = line + "\n";
    std::size_t sent = 0;
    while (sent < out.size()) {
        const ssize_t n = ::write(input_, out.data() + sent, out.size() - sent);
        // Partial writes continue from where they stopped; a write of 0 bytes or any error but
        // EINTR gives false.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void ChildProcess::kill_now() {
    // Does not reap; wait_for_exit or the destructor collects the child.
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
    }
}

// waitpid with WNOHANG comes first, so a child already ended returns without polling; a readable
// pidfd loops back to it. A zero timeout is how a test asks whether the child still runs.
std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!reaped_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            exit_status_ = status;
            break;
        }
        pollfd p{exited_, POLLIN, 0};
        const int ready = ::poll(&p, 1, milliseconds_until(deadline));
        if (ready == 0 || (ready < 0 && errno != EINTR)) {
            return std::nullopt;
        }
    }
    return exit_status_;
}

} // namespace lorvane::test
