#pragma once

// What lorvane-probe settles before the web engine starts: its command line, the environment the
// engine is started in (a private folder for everything it would write, Chromium's flags, the
// sandbox), and the small rules of its verdicts. Plain C++, so that the tests need no web engine.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorvane::probe {

// Every page is ended this long after its load started, unless --timeout-ms says otherwise.
inline constexpr int default_timeout_ms = 20000;
// A page that has loaded gets this long to start its video (a parse page's player often starts a
// second or two after the load); never longer than its time limit.
inline constexpr int grace_ms = 4000;
// At most this many pages load at once; the rest wait their turn.
inline constexpr int pages_at_once = 4;
// With --stdin: the probe ends itself after this long with nothing loading and nothing read.
inline constexpr int idle_exit_ms = 30000;
// The page's visible text given as the reason of a "no-video" verdict is cut to this many characters.
inline constexpr std::size_t reason_characters = 60;

// Exit statuses beside 0.
inline constexpr int exit_usage = 2;
inline constexpr int exit_no_sandbox = 3;

struct Options {
    int timeout_ms = default_timeout_ms;
    bool from_stdin = false;
    std::vector<std::string> addresses;
};

// The arguments after the program's name; nothing for bad usage: an unknown option, a timeout that is
// no positive number, no address without --stdin, or addresses beside --stdin.
std::optional<Options> parse_options(const std::vector<std::string>& arguments);
extern const char* const usage_text;

// The QTWEBENGINE_CHROMIUM_FLAGS the engine is started with: `given` (may be null) first, then the
// flags that keep a page without a view from being throttled as a hidden one and the engine from
// reaching out on its own. Unless `sandbox_off`, flags in `given` that would turn the sandbox off are
// dropped: only LORVANE_PROBE_NO_SANDBOX=1 may do that.
std::string chromium_flags(const char* given, bool sandbox_off);

// Why no sandbox can be had for the engine's processes; nothing when it can. Chromium refuses to
// start its sandbox for root, and without root it needs unprivileged user namespaces.
std::optional<std::string> sandbox_unavailable(bool running_as_root, bool user_namespaces);
// True when this process may create a user namespace (tried in a child, which leaves this one as it is).
bool user_namespaces_available();

// True for a request path that names a media file or a streaming playlist or segment.
bool is_media_path(std::string_view path);

// UTF-8 text with its runs of white space made single spaces, trimmed, and cut to `characters` code
// points.
std::string cut_text(std::string_view text, std::size_t characters);

// A folder of the probe's own under $TMPDIR (or /tmp), mode 0700, removed with everything in it when
// this object goes. The engine is pointed at it for everything it would write (home, caches,
// configuration, runtime files, temporary files), so that nothing of a page outlives the probe.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Empty when it could not be made.
    const std::string& path() const { return path_; }
    // Sets HOME, TMPDIR and the XDG folders to it.
    void point_environment_at_it() const;
    // Removes folders left by probes that were killed: theirs is no longer locked by a living process.
    static void remove_abandoned(const std::string& parent);

private:
    std::string path_;
    int lock_ = -1;
};

} // namespace lorvane::probe
