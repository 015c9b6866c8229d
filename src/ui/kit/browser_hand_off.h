#pragma once

// The browser hand-off the windows are given: it opens an address and may tell, later, that the
// browser could not be started. The program gives desktop_browser(); tests give their own, either a
// function of the address alone (a hand-off that never fails) or one that is told whom to tell.

#include "text/text.h"

#include <QObject>

#include <concepts>
#include <functional>
#include <utility>

namespace lorvane {

class BrowserHandOff {
public:
    // Called when the browser could not be started.
    using Failed = std::function<void()>;
    // Opens `address`; calls `failed` (at once or later) when that did not work. What it leaves
    // running to find out may be a child of `context`.
    using Open = std::function<void(const Text& address, QObject& context, const Failed& failed)>;

    BrowserHandOff() = default;
    // Implicit, so that a function can be given where a hand-off is asked for: a plain function of
    // the address stands for a hand-off that never fails.
    template <typename Plain>
    requires std::invocable<Plain&, const Text&> BrowserHandOff(Plain plain)
        : open_([plain = std::move(plain)](const Text& address, QObject&, const Failed&) mutable { plain(address); }) {}
    template <typename Telling>
    requires std::invocable<Telling&, const Text&, QObject&, const Failed&> BrowserHandOff(Telling telling)
        : open_(std::move(telling)) {}

    // Opens `address` and returns at once. When the browser cannot be started, `failed` runs on the
    // GUI thread from the event loop, never before this returns, and only while `context` lives.
    void open(const Text& address, QObject& context, Failed failed) const;

private:
    Open open_;
};

// xdg-open, watched from the GUI thread: a hand-off that finds no opener, or whose opener ends with
// a status other than 0, has failed. An opener still running after a while is taken to have started
// the browser (without a desktop, xdg-open runs the browser itself and ends only with it).
BrowserHandOff desktop_browser();

} // namespace lorvane
