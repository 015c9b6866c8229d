// The probe as the main program keeps it: addresses on standard input, each answered as soon as it
// has its verdict, at most four pages at once, and the end of input ending it.

#include "page_server.h"
#include "probe_process.h"
#include "setup.h"

#include <gtest/gtest.h>

namespace lorvane::test {
namespace {

using namespace Qt::Literals::StringLiterals;

Reply playing_page() {
    return html("<html><body><script>fetch('/v/stream.m3u8');</script></body></html>");
}

TEST(ProbeStdin, AnswersEachAddressBeforeTheNextIsRead) {
    PageServer server;
    server.route("/a", playing_page());
    server.route("/b", playing_page());
    StdinProbe probe({});
    probe.send(server.address("/a"));
    // The second address is sent only once the first has its line: nothing waits for the input's end.
    const auto first = probe.wait_for_lines(1);
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first[0].url, server.address("/a"));
    EXPECT_EQ(first[0].verdict, "plays");
    probe.send("");
    probe.send(server.address("/b"));
    const auto both = probe.wait_for_lines(2);
    ASSERT_EQ(both.size(), 2U);
    EXPECT_EQ(both[1].url, server.address("/b"));
    EXPECT_EQ(both[1].verdict, "plays");
    probe.close_input();
    EXPECT_EQ(probe.wait_for_exit(), 0);
    EXPECT_EQ(probe.read_available(0).size(), 2U) << "the empty line is no address";
}

TEST(ProbeStdin, LoadsAtMostFourPagesAtOnce) {
    constexpr int pages = 7;
    PageServer server;
    for (int i = 0; i < pages; ++i) {
        server.route("/hold/" + std::to_string(i), Reply{200, "", "", true});
    }
    StdinProbe probe({u"--timeout-ms"_s, u"2500"_s});
    for (int i = 0; i < pages; ++i) {
        probe.send(server.address("/hold/" + std::to_string(i)));
    }
    probe.close_input();
    // The probe writes a page's line before it starts the next one, so every page the server has seen
    // beyond the first four has a line that can be read after the count was taken.
    int most_at_once = 0;
    for (;;) {
        const int requested = server.distinct_paths("/hold/");
        const auto answered = static_cast<int>(probe.read_available(200).size());
        EXPECT_LE(requested, probe::pages_at_once + answered);
        most_at_once = std::max(most_at_once, requested - answered);
        if (answered == pages || !probe.running()) {
            break;
        }
    }
    EXPECT_EQ(most_at_once, probe::pages_at_once) << "the pages were loaded one after another";
    EXPECT_EQ(probe.wait_for_exit(), 0);
    const auto lines = probe.read_available(0);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(pages));
    for (const ProbeLine& line : lines) {
        EXPECT_EQ(line.verdict, "failed") << line.url;
        EXPECT_EQ(line.reason, "超时") << line.url;
    }
    EXPECT_EQ(server.distinct_paths("/hold/"), pages);
}

// The main program may forget to close the probe's input; the probe then ends itself once it has had
// nothing to do for 30 s (it is still running right after its last answer).
TEST(ProbeStdin, IdleProbeEndsItselfWithInputStillOpen) {
    PageServer server;
    server.route("/a", playing_page());
    StdinProbe probe({});
    probe.send(server.address("/a"));
    ASSERT_EQ(probe.wait_for_lines(1).size(), 1U);
    EXPECT_TRUE(probe.running());
    EXPECT_EQ(probe.wait_for_exit(), 0);
    EXPECT_EQ(probe.read_available(0).size(), 1U);
}

TEST(ProbeStdin, InputClosedAtOnceEndsWithNothing) {
    StdinProbe probe({});
    probe.close_input();
    EXPECT_EQ(probe.wait_for_exit(), 0);
    EXPECT_TRUE(probe.read_available(0).empty());
}

} // namespace
} // namespace lorvane::test
