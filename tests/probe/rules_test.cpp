// The probe's rules about its surroundings: it runs no page without Chromium's sandbox unless told so,
// it refuses bad usage, and it writes nothing outside its own folder.

#include "page_server.h"
#include "probe_process.h"
#include "setup.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace lorvane::test {
namespace {

using namespace Qt::Literals::StringLiterals;

struct SandboxCase {
    const char* name;
    const char* no_sandbox;      // LORVANE_PROBE_NO_SANDBOX, or null for none
    bool other_ways_to_turn_off; // QTWEBENGINE_DISABLE_SANDBOX=1 and --no-sandbox in the flags
};

class SandboxRule : public testing::TestWithParam<SandboxCase> {};

// As root Chromium will not start its sandbox (it stops with "Running as root without --no-sandbox
// is not supported"), so here no sandbox can be had: the probe must say so and load nothing.
TEST_P(SandboxRule, WithoutTheExplicitVariableRootGetsNoSandboxAndStatus3) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only as root is there surely no sandbox to be had";
    }
    const SandboxCase& c = GetParam();
    PageServer server;
    server.route("/page", html("<html><body>page</body></html>"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"LORVANE_PROBE_NO_SANDBOX"_s);
    if (c.no_sandbox != nullptr) {
        environment.insert(u"LORVANE_PROBE_NO_SANDBOX"_s, QString::fromUtf8(c.no_sandbox));
    }
    if (c.other_ways_to_turn_off) {
        environment.insert(u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s);
        environment.insert(u"QTWEBENGINE_CHROMIUM_FLAGS"_s, u"--no-sandbox"_s);
    }
    const ProbeRun run = run_probe({QString::fromStdString(server.address("/page"))}, environment);
    EXPECT_EQ(run.exit_code, probe::exit_no_sandbox);
    ASSERT_EQ(run.lines.size(), 1U);
    EXPECT_EQ(run.lines[0].error, "no-sandbox");
    EXPECT_FALSE(run.lines[0].reason.empty());
    EXPECT_EQ(server.requests("/"), 0);
}

INSTANTIATE_TEST_SUITE_P(Probe, SandboxRule,
                         testing::Values(SandboxCase{"no_variable", nullptr, false},
                                         SandboxCase{"variable_not_1", "yes", false},
                                         SandboxCase{"variable_0", "0", false},
                                         SandboxCase{"engine_variables_set_by_others", nullptr, true}),
                         [](const testing::TestParamInfo<SandboxCase>& info) { return std::string(info.param.name); });

TEST(SandboxRule, ExplicitVariableRunsThePages) {
    PageServer server;
    server.route("/page", html("<html><body>page</body></html>"));
    const ProbeRun run = run_probe({QString::fromStdString(server.address("/page"))});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.lines.size(), 1U);
    EXPECT_EQ(run.lines[0].verdict, "no-video");
    EXPECT_EQ(run.lines[0].reason, "page");
}

class BadUsage : public testing::TestWithParam<std::vector<const char*>> {};

TEST_P(BadUsage, ExitsWith2AndTheUsageOnStandardError) {
    QStringList arguments;
    for (const char* argument : GetParam()) {
        arguments << QString::fromUtf8(argument);
    }
    const ProbeRun run = run_probe(arguments);
    EXPECT_EQ(run.exit_code, probe::exit_usage);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_TRUE(run.bad_lines.empty());
    EXPECT_TRUE(run.error_output.startsWith("usage: lorvane-probe")) << run.error_output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Probe, BadUsage,
                         testing::Values(std::vector<const char*>{}, std::vector<const char*>{"--timeout-ms", "5000"},
                                         std::vector<const char*>{"--timeout-ms", "0", "http://127.0.0.1/"},
                                         std::vector<const char*>{"--timeout-ms"},
                                         std::vector<const char*>{"--stdin", "http://127.0.0.1/"},
                                         std::vector<const char*>{"--verbose", "http://127.0.0.1/"}));

// Everything that would keep what a page stored: home, caches, configuration, runtime files, temporary
// files. The probe gets them all pointed at folders the test watches.
TEST(ProbeFolders, WritesNothingOutsideItsOwnFolder) {
    TempFolder watched;
    const std::vector<std::string> folders{"home", "tmp", "runtime", "cache", "config", "data"};
    for (const std::string& name : folders) {
        std::filesystem::create_directory(watched / name);
    }
    PageServer server;
    // A page that stores all it can and is cached for a year.
    server.route("/store",
                 Reply{200,
                       "Content-Type: text/html; charset=utf-8\r\nCache-Control: public, max-age=31536000\r\n"
                       "Set-Cookie: kept=1; Max-Age=31536000\r\n",
                       "<html><body>stored<script>localStorage.setItem('k', 'v'); sessionStorage.setItem('k', 'v');"
                       "indexedDB.open('db', 1); caches.open('c');"
                       "document.cookie = 'more=1; max-age=31536000';</script></body></html>",
                       false});
    QProcessEnvironment environment = probe_environment();
    environment.insert(u"HOME"_s, QString::fromStdString(watched / "home"));
    environment.insert(u"TMPDIR"_s, QString::fromStdString(watched / "tmp"));
    environment.insert(u"XDG_RUNTIME_DIR"_s, QString::fromStdString(watched / "runtime"));
    environment.insert(u"XDG_CACHE_HOME"_s, QString::fromStdString(watched / "cache"));
    environment.insert(u"XDG_CONFIG_HOME"_s, QString::fromStdString(watched / "config"));
    environment.insert(u"XDG_DATA_HOME"_s, QString::fromStdString(watched / "data"));
    const ProbeRun run = run_probe({QString::fromStdString(server.address("/store"))}, environment);
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.lines.size(), 1U);
    EXPECT_EQ(run.lines[0].verdict, "no-video");
    for (const std::string& name : folders) {
        EXPECT_EQ(TempFolder::names_in(watched / name), std::vector<std::string>{}) << name;
    }
}

// Ended by a signal with its input still open, the probe still removes its folder and ends normally.
TEST(ProbeFolders, SignalledProbeRemovesItsFolder) {
    TempFolder watched;
    PageServer server;
    server.route("/page", html("<html><body>page</body></html>"));
    QProcessEnvironment environment = probe_environment();
    environment.insert(u"TMPDIR"_s, QString::fromStdString(watched.path()));
    StdinProbe probe({}, environment);
    probe.send(server.address("/page"));
    ASSERT_EQ(probe.wait_for_lines(1).size(), 1U);
    EXPECT_EQ(watched.names().size(), 1U) << "the probe's own folder, while it runs";
    probe.terminate();
    EXPECT_EQ(probe.wait_for_exit(), 0);
    EXPECT_EQ(watched.names(), std::vector<std::string>{});
}

} // namespace
} // namespace lorvane::test
