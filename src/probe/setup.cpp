/*
 * Settles what the probe needs before any page loads. It reads the command line into Options,
 * builds the Chromium flag string from the given flags plus the probe's own, decides whether a
 * sandbox can be had, and offers the small text tests used when judging pages. PrivateFolder
 * creates a locked 0700 folder under TMPDIR or /tmp, points the environment at it and removes it
 * when it goes. A probe that was killed leaves its folder unlocked, and the next probe's
 * constructor removes it before making its own.
 */
#include "setup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <sched.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lorvane::probe {

namespace {

// Both the folders made and the ones remove_abandoned may delete are recognised by this prefix, so
// folders made under another prefix are never removed as abandoned.
constexpr std::string_view folder_prefix = "lorvane-probe-";
// Appended straight to a folder path, hence the leading slash.
constexpr const char* lock_name = "/.lock";

// Switches that would turn Chromium's sandbox off; dropped unless the environment asks for that.
constexpr std::array<std::string_view, 4> sandbox_off_switches{"no-sandbox", "disable-seccomp-filter-sandbox",
                                                               "disable-setuid-sandbox", "single-process"};
// A page without a view counts as hidden: without the first three its timers are throttled (a player
// that starts after 0.8 s is seen after 1.4-1.8 s). The rest keep the engine from fetching anything of
// its own (updates, reports, safe-browsing lists) and from writing crash dumps.
constexpr std::array<std::string_view, 8> probe_flags{"--disable-background-timer-throttling",
                                                      "--disable-renderer-backgrounding",
                                                      "--disable-backgrounding-occluded-windows",
                                                      "--disable-background-networking",
                                                      "--disable-component-update",
                                                      "--disable-domain-reliability",
                                                      "--disable-breakpad",
                                                      "--mute-audio"};

// The name of the switch a word of the flags gives, as Chromium reads it: after "--" or "-", up to an
// "=" and the value after it. Empty for a word that is no switch.
std::string_view switch_name(std::string_view word) {
    // Example: "--no-sandbox=1" and "-no-sandbox" both give "no-sandbox", while a bare
    // "no-sandbox" gives empty text and so never matches a listed switch.
    if (word.starts_with("--")) {
        word.remove_prefix(2);
    } else if (word.starts_with("-")) {
        word.remove_prefix(1);
    } else {
        return {};
    }
    return word.substr(0, word.find('='));
}

// from_chars takes no leading "+" or blank and reports overflow as an error, and the whole text
// must be consumed with a value above zero. So "0", "12ms" and "99999999999" all give false,
// though `out` may have been overwritten (for "12ms" it holds 12).
bool parse_positive(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && rest == end && out > 0;
}

// The six ASCII white-space bytes, tested without the locale that std::isspace consults, so no
// byte of a multi-byte UTF-8 character is ever blank here.
bool is_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace

const char* const usage_text = "usage: lorvane-probe [--timeout-ms N] URL...\n"
                               "       lorvane-probe --stdin [--timeout-ms N]\n"
                               "Loads each page without a window and prints one JSON line per address:\n"
                               "{\"url\": ..., \"verdict\": \"plays\" | \"no-video\" | \"failed\", \"ms\": N, "
                               "\"reason\": ...}\n";

// Every argument not starting with "-" is an address, as is every one after "--", and a lone "-"
// is an unknown option. Example: {"--timeout-ms", "500", "a"} gives timeout 500 and one address.
std::optional<Options> parse_options(const std::vector<std::string>& arguments) {
    Options options;
    bool only_addresses = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (only_addresses || !argument.starts_with("-")) {
            options.addresses.push_back(argument);
        } else if (argument == "--") {
            only_addresses = true;
        } else if (argument == "--stdin") {
            options.from_stdin = true;
        } else if (argument == "--timeout-ms") {
            // The value is the next argument, consumed by ++i; a trailing "--timeout-ms" with
            // nothing after it is bad usage.
            if (i + 1 >= arguments.size() || !parse_positive(arguments[++i], options.timeout_ms)) {
                return std::nullopt;
            }
        } else if (argument.starts_with("--timeout-ms=")) {
            if (!parse_positive(argument.substr(std::string_view("--timeout-ms=").size()), options.timeout_ms)) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    // Exactly one source of addresses: both --stdin and addresses, or neither, is bad usage.
    if (options.from_stdin == !options.addresses.empty()) {
        return std::nullopt;
    }
    return options;
}

// Example: given "--no-sandbox  --lang=de" with sandbox_off false gives "--lang=de" followed by
// the eight probe flags, each word joined by one space; a null or blank `given` gives just the
// probe flags.
std::string chromium_flags(const char* given, bool sandbox_off) {
    std::string flags;
    std::istringstream words(given == nullptr ? "" : given);
    std::string word;
    // Words are split at white space only, so a quoted value holding a blank becomes two words
    // here.
    while (words >> word) {
        const bool turns_sandbox_off = std::find(sandbox_off_switches.begin(), sandbox_off_switches.end(),
                                                 switch_name(word)) != sandbox_off_switches.end();
        if (turns_sandbox_off && !sandbox_off) {
            continue;
        }
        flags += (flags.empty() ? "" : " ") + word;
    }
    for (const std::string_view flag : probe_flags) {
        flags += (flags.empty() ? "" : " ") + std::string(flag);
    }
    return flags;
}

// Root is checked first, so its message is given even when namespaces are missing too.
std::optional<std::string> sandbox_unavailable(bool running_as_root, bool user_namespaces) {
    if (running_as_root) {
        return "running as root, for which Chromium will not start its sandbox "
               "(LORVANE_PROBE_NO_SANDBOX=1 runs the pages without it)";
    }
    if (!user_namespaces) {
        return "this system allows no unprivileged user namespaces, which Chromium's sandbox needs";
    }
    return std::nullopt;
}

bool user_namespaces_available() {
    // A failed fork counts as no namespaces.
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    // The unshare runs in the child only, so this process keeps its own namespaces; _exit skips
    // the exit handlers and stream flushing that belong to the parent.
    if (child == 0) {
        ::_exit(::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
    }
    int status = 0;
    // waitpid is retried whenever a signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // True only when the child exited normally with status 0, that is when unshare succeeded.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Only the path's ending is compared, with its bytes lowered, since the endings are lowercase
// already. Example: "/live/INDEX.M3U8" is media, "/video.mp4.html" is not.
bool is_media_path(std::string_view path) {
    static constexpr std::array<std::string_view, 6> endings{".m3u8", ".mp4", ".flv", ".ts", ".m4s", ".mpd"};
    for (const std::string_view ending : endings) {
        if (path.size() >= ending.size()) {
            const std::string_view tail = path.substr(path.size() - ending.size());
            if (std::equal(tail.begin(), tail.end(), ending.begin(), ending.end(),
                           [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
                return true;
            }
        }
    }
    return false;
}

// Leading white space is dropped because a pending space is set only once `out` holds something,
// and trailing white space is never flushed. A space is written only when a character can still
// follow within the limit, so the result never ends in one. Example: "  a \n b" with 2 characters
// gives "a", with 3 gives "a b".
std::string cut_text(std::string_view text, std::size_t characters) {
    std::string out;
    std::size_t count = 0;
    bool pending_space = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (is_space(lead)) {
            pending_space = !out.empty();
            ++i;
            continue;
        }
        std::size_t length = 1;
        // The length comes from the lead byte alone: a stray continuation byte counts as one
        // character, and a sequence cut by the end of the text is taken as far as it goes.
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        length = std::min(length, text.size() - i);
        if (pending_space) {
            if (count + 1 >= characters) {
                break;
            }
            out += ' ';
            ++count;
            pending_space = false;
        }
        if (count >= characters) {
            break;
        }
        out.append(text.substr(i, length));
        ++count;
        i += length;
    }
    return out;
}

// Abandoned folders are removed before the new one exists, so this probe's own folder is never
// among them. mkdtemp creates it with mode 0700; when it fails, path_ stays empty and no lock is
// taken.
PrivateFolder::PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    remove_abandoned(parent);
    std::string pattern = parent + "/" + std::string(folder_prefix) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    path_ = pattern;
    // Held as long as this process lives, so that a later probe knows the folder is in use.
    lock_ = ::open((path_ + lock_name).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    // The lock file was just created in a folder no other probe knows yet, so LOCK_NB takes the
    // lock without waiting. O_CLOEXEC keeps the descriptor out of programs this process executes,
    // so the lock lasts only as long as this process.
    if (lock_ >= 0) {
        ::flock(lock_, LOCK_EX | LOCK_NB);
    }
}

// The folder is removed while the lock is still held, so another probe cannot take it for
// abandoned halfway through; errors of the removal are ignored.
PrivateFolder::~PrivateFolder() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

// Each variable is overwritten for this process and for whatever it starts afterwards.
void PrivateFolder::point_environment_at_it() const {
    for (const char* name : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                             "XDG_STATE_HOME"}) {
        ::setenv(name, path_.c_str(), 1);
    }
}

// A folder counts as abandoned only if it carries the prefix, is a real directory (lstat does not
// follow a link) and belongs to this effective user. Its lock file must also open without
// following a link, and the lock must be free, which a living probe's held lock prevents. A parent
// that cannot be listed yields nothing.
void PrivateFolder::remove_abandoned(const std::string& parent) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (!name.starts_with(folder_prefix) || ::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid()) {
            continue;
        }
        const int lock = ::open((entry.path().string() + lock_name).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0) {
            continue; // still being made, or not one of ours
        }
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
        ::close(lock);
    }
}

} // namespace lorvane::probe
