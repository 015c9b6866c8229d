// Closing the program while the announcement server's name is still being looked up: the program
// ends at once instead of waiting for the lookup. The lookup is slow_lookup, preloaded into the
// program: it sleeps for a minute and prints "lookup over" when it wakes, so the program ending
// without that line shows it did not wait, however fast or slow the machine is.

#include "child_process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace lorvane::test {
namespace {

// Waits for events, not a measure of speed: how long the program may take to start and reach its
// lookup, and a bound that keeps a program that never ends from holding the test for ever.
constexpr std::chrono::seconds start_patience{60};
constexpr std::chrono::minutes end_patience{5};

// This process's environment without proxies (a proxy given by address would need no lookup) and
// without preloads of its own, with the slow lookup preloaded and the offscreen platform.
std::vector<std::string> closing_environment() {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        if (name.find("proxy") == std::string::npos && name.find("PROXY") == std::string::npos &&
            name != "LD_PRELOAD" && name != "QT_QPA_PLATFORM" && name != "ASAN_OPTIONS") {
            variables.push_back(entry);
        }
    }
    variables.push_back("LD_PRELOAD=" LORVANE_SLOW_LOOKUP);
    variables.push_back("QT_QPA_PLATFORM=offscreen");
    // The preloaded lookup comes before the sanitizer's runtime in a sanitizer build.
    variables.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
    return variables;
}

TEST(ClosingDuringLookup, programEnds_whileTheLookupStillSleeps) {
    ChildProcess program({LORVANE_CLOSING_PROGRAM}, closing_environment());
    ASSERT_EQ(program.next_line(start_patience), std::optional<std::string>("lookup started"));

    ASSERT_TRUE(program.send_line("close"));
    const std::optional<int> status = program.wait_for_exit(end_patience);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_EQ(program.remaining_lines(start_patience), std::vector<std::string>{"closed"});
}

} // namespace
} // namespace lorvane::test
