// Preloaded into a program under test in place of the system's name lookup. Every lookup says so on
// standard output ("lookup started"), then sleeps for a minute, far longer than any test waits for
// it, says "lookup over" and fails. No name ever reaches a resolver, so nothing leaves the machine.

#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

constexpr time_t lookup_seconds = 60;

void say(const char* line) {
    const std::size_t length = std::strlen(line);
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, length);
}

} // namespace

extern "C" int getaddrinfo(const char*, const char*, const addrinfo*, addrinfo** result) {
    say("lookup started\n");
    timespec left{lookup_seconds, 0};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    say("lookup over\n");
    *result = nullptr;
    return EAI_FAIL;
}
