// The probe's rules that need no web engine: its command line, Chromium's flags, the sandbox
// decision, which requests are media, the reason's text, and its private folder.

#include "setup.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lorvane::probe {
namespace {

using test::TempFolder;

TEST(ProbeOptions, ReadsTimeoutAndAddresses) {
    // After "--" every argument is an address even when it starts with a dash, so "-odd" is kept
    // and "--" itself is not.
    const auto options = parse_options({"--timeout-ms", "1500", "http://a/", "--", "-odd"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->timeout_ms, 1500);
    EXPECT_FALSE(options->from_stdin);
    EXPECT_EQ(options->addresses, (std::vector<std::string>{"http://a/", "-odd"}));

    // With --stdin the addresses come from standard input, so none is needed here, and the
    // "=value" form of --timeout-ms is read like the separate one.
    const auto from_stdin = parse_options({"--stdin", "--timeout-ms=800"});
    ASSERT_TRUE(from_stdin);
    EXPECT_TRUE(from_stdin->from_stdin);
    EXPECT_EQ(from_stdin->timeout_ms, 800);
    // A run without --timeout-ms gets default_timeout_ms.
    EXPECT_EQ(parse_options({"http://a/"})->timeout_ms, default_timeout_ms);
}

class BadOptions : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadOptions, AreRefused) {
    EXPECT_FALSE(parse_options(GetParam()));
}

// Each row is a command line parse_options must refuse: a timeout with no address left after it, a
// negative, suffixed or empty timeout, --stdin together with an address, and an unknown switch.
INSTANTIATE_TEST_SUITE_P(Probe, BadOptions,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--timeout-ms", "9"},
                                         std::vector<std::string>{"--timeout-ms", "-5", "http://a/"},
                                         std::vector<std::string>{"--timeout-ms", "5s", "http://a/"},
                                         std::vector<std::string>{"--timeout-ms=", "http://a/"},
                                         std::vector<std::string>{"--stdin", "http://a/"},
                                         std::vector<std::string>{"-x", "http://a/"}));

TEST(ChromiumFlags, KeepGivenFlagsAndAddTheProbesOwn) {
    // The given flags are split on blanks and joined again with single spaces, so the double space
    // goes, and the probe's own switches follow after one more space.
    const std::string flags = chromium_flags("--lang=zh-CN  --enable-logging", false);
    EXPECT_TRUE(flags.starts_with("--lang=zh-CN --enable-logging ")) << flags;
    for (const char* wanted : {"--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                               "--disable-background-networking", "--disable-component-update"}) {
        EXPECT_NE(flags.find(wanted), std::string::npos) << wanted;
    }
    // A null flag string counts as an empty one.
    EXPECT_EQ(chromium_flags(nullptr, false), chromium_flags("", false));
}

TEST(ChromiumFlags, SandboxFlagsOfOthersAreDroppedUnlessTheSandboxIsOff) {
    const char* given = "--no-sandbox --lang=zh-CN --single-process --disable-seccomp-filter-sandbox";
    // With the second argument false, every switch that turns the sandbox off or runs Chromium in
    // one process is removed, leaving "--lang=zh-CN" directly before the probe's own
    // "--disable..." switches.
    const std::string kept_on = chromium_flags(given, false);
    EXPECT_TRUE(kept_on.starts_with("--lang=zh-CN --disable")) << kept_on;
    for (const char* dropped : {"--no-sandbox", "--single-process", "--disable-seccomp-filter-sandbox"}) {
        EXPECT_EQ(kept_on.find(dropped), std::string::npos) << dropped;
    }
    // With true the given string is kept whole as the start of the result.
    EXPECT_TRUE(chromium_flags(given, true).starts_with(given));
}

// Chromium takes a switch after one dash as well as two, and with a value after "=": each such form
// turns the sandbox off just the same.
TEST(ChromiumFlags, EveryFormOfASandboxSwitchIsDropped) {
    for (const char* given : {"-no-sandbox", "--no-sandbox=1", "-no-sandbox=", "--disable-setuid-sandbox=yes",
                              "-single-process", "--disable-seccomp-filter-sandbox=0"}) {
        // Each given string is a single sandbox switch, so once it is dropped nothing of it is
        // left and the result begins with the probe's first own switch.
        EXPECT_TRUE(chromium_flags(given, false).starts_with("--disable-background-timer-throttling"))
            << given << ": " << chromium_flags(given, false);
        EXPECT_TRUE(chromium_flags(given, true).starts_with(std::string(given) + " ")) << given;
    }
    // Other switches that merely begin alike, and words that are no switch, stay.
    const char* alike = "--no-sandboxes --no-sandbox-x no-sandbox";
    // A switch is matched on its whole name before any "=", so longer names are other switches,
    // and "no-sandbox" with no dash is no switch at all.
    EXPECT_TRUE(chromium_flags(alike, false).starts_with(std::string(alike) + " ")) << chromium_flags(alike, false);
}

// Only the pair (false, true) leaves the sandbox available; a true first argument or a false
// second one makes it unavailable.
TEST(Sandbox, AvailableOnlyForAUserWithUserNamespaces) {
    EXPECT_TRUE(sandbox_unavailable(true, true));
    EXPECT_TRUE(sandbox_unavailable(true, false));
    EXPECT_TRUE(sandbox_unavailable(false, false));
    EXPECT_FALSE(sandbox_unavailable(false, true));
}

struct PathCase {
    const char* path;
    bool media;
};

class MediaPath : public testing::TestWithParam<PathCase> {};

TEST_P(MediaPath, IsToldByItsEnding) {
    EXPECT_EQ(is_media_path(GetParam().path), GetParam().media) << GetParam().path;
}

// The ending is matched without regard to case and needs its dot: "/m3u8" has none, "/a.mp4/" ends
// in a slash, and ".tsx" only begins like ".ts".
INSTANTIATE_TEST_SUITE_P(Probe, MediaPath,
                         testing::Values(PathCase{"/hls/index.m3u8", true}, PathCase{"/v/INDEX.M3U8", true},
                                         PathCase{"/a.mp4", true}, PathCase{"/a.flv", true},
                                         PathCase{"/seg/0001.ts", true}, PathCase{"/dash/1.m4s", true},
                                         PathCase{"/dash/manifest.mpd", true}, PathCase{"/m3u8", false},
                                         PathCase{"/player.js", false}, PathCase{"/a.mp4/", false},
                                         PathCase{"/stats", false}, PathCase{"", false}, PathCase{"/x.tsx", false}));

struct TextCase {
    const char* text;
    std::size_t characters;
    const char* cut;
};

class CutText : public testing::TestWithParam<TextCase> {};

TEST_P(CutText, CollapsesSpacesAndCountsCodePoints) {
    EXPECT_EQ(cut_text(GetParam().text, GetParam().characters), GetParam().cut);
}

// Runs of spaces, tabs and newlines become one space and both ends are trimmed; the limit counts
// code points, so 4 keeps four Chinese characters and 2 keeps both emoji, and a space left at the
// end by the cut goes too, as "ab cd" cut at 3 gives "ab".
INSTANTIATE_TEST_SUITE_P(Probe, CutText,
                         testing::Values(TextCase{"  解析失败 \n\n 请更换\t线路  ", 60, "解析失败 请更换 线路"},
                                         TextCase{"解析失败请更换线路", 4, "解析失败"},
                                         TextCase{"ab cd", 3, "ab"}, TextCase{"ab cd", 4, "ab c"},
                                         TextCase{"😀😀x", 2, "😀😀"}, TextCase{"", 60, ""},
                                         TextCase{" \n ", 60, ""}));

TEST(PrivateFolder, IsMadeWithMode0700AndRemovedWithEverythingInIt) {
    TempFolder parent;
    ::setenv("TMPDIR", parent.path().c_str(), 1);
    std::string path;
    {
        // The inner scope ends the folder's life, so its destructor has run before the checks
        // below and must have removed the nested file as well.
        const PrivateFolder folder;
        path = folder.path();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.rfind(parent.path() + "/lorvane-probe-", 0), 0U) << path;
        // Only the permission bits are compared; 0700 lets no other user read the page data.
        EXPECT_EQ(test::stat_of(path).st_mode & 0777, 0700U);
        std::filesystem::create_directories(path + "/cache/deep");
        test::write_bytes(path + "/cache/deep/file", "x");
    }
    ::unsetenv("TMPDIR");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(parent.names().empty());
}

TEST(PrivateFolder, FoldersOfKilledProbesAreRemovedAndLiveOnesKept) {
    TempFolder parent;
    // dead01 has a .lock that nobody holds, so remove_abandoned deletes it with its contents.
    std::filesystem::create_directory(parent / "lorvane-probe-dead01");
    test::write_bytes(parent / "lorvane-probe-dead01/.lock", "");
    test::write_bytes(parent / "lorvane-probe-dead01/left", "page data");
    std::filesystem::create_directory(parent / "lorvane-probe-live01");
    test::write_bytes(parent / "lorvane-probe-live01/.lock", "");
    // someone-else lacks the prefix and must stay whether or not its lock is held.
    std::filesystem::create_directory(parent / "someone-else");
    test::write_bytes(parent / "someone-else/.lock", "");
    // A living probe holds its lock; here another descriptor of this process stands for it.
    const int lock = ::open((parent / "lorvane-probe-live01/.lock").c_str(), O_RDWR);
    // LOCK_NB makes flock fail at once instead of waiting; the lock is held across
    // remove_abandoned, which must then keep live01.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    PrivateFolder::remove_abandoned(parent.path());
    ::close(lock);
    EXPECT_EQ(parent.names(), (std::vector<std::string>{"lorvane-probe-live01", "someone-else"}));
}

} // namespace
} // namespace lorvane::probe
