#pragma once

// The thin layer over the desktop's "open" operation: `xdg-open` hands an address to the default
// browser, as the shell's open verb (ShellExecuteW) does on Windows.

#include "text/text.h"

namespace lorvane {

// What became of a hand-off to the desktop.
enum class HandOffOutcome {
    pending, // the opener still runs
    opened,  // the opener ended with status 0
    failed,  // nothing could be started, the opener could not run, or it ended with another status
};

// The outcome of one hand-off, told by a small process of its own that waits for the opener to end
// and then writes one byte into a pipe. That process is not this program's child either, so nothing
// is left to reap; the program only reads the pipe, when it likes. Closing the HandOff stops
// listening and leaves the opener alone.
class HandOff {
public:
    // Nothing was started: the outcome is `failed` at once.
    HandOff() = default;
    // Takes the reading end of the watcher's pipe, which must not block.
    explicit HandOff(int descriptor) : descriptor_(descriptor), outcome_(HandOffOutcome::pending) {}
    // An outcome known at once: Windows's open verb tells before it returns.
    explicit HandOff(HandOffOutcome known) : outcome_(known) {}
    ~HandOff();
    HandOff(HandOff&& other) noexcept;
    HandOff& operator=(HandOff&& other) noexcept;
    HandOff(const HandOff&) = delete;
    HandOff& operator=(const HandOff&) = delete;

    // Becomes readable once the outcome is known; -1 when there is nothing left to read.
    int descriptor() const { return descriptor_; }

    // Reads the outcome without waiting: pending while the opener runs. Once known, it stays, and the
    // descriptor is closed. A watcher that went away without telling counts as a failure.
    HandOffOutcome outcome();

private:
    void close_descriptor();

    int descriptor_ = -1;
    HandOffOutcome outcome_ = HandOffOutcome::failed;
};

// On Windows: the shell's open verb with `address` as its one and only argument, for http and https
// addresses alone (the verb would start a program named by a path). Elsewhere:
// starts `xdg-open` with `address` as its one and only argument, directly and never through a
// shell, detached (in a session of its own, stdin from /dev/null, none of the program's descriptors)
// so that the caller waits for nothing and no zombie is left. An empty address, no `xdg-open` on
// PATH, or no process to be had start nothing: the HandOff has failed at once.
HandOff open_with_desktop(const Utf8& address);

} // namespace lorvane
