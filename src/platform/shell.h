#pragma once

// The thin layer over the desktop's "open" operation: `xdg-open` hands an address to the default
// browser, as the shell's open verb does on Windows.

#include "text/text.h"

namespace lorvane {

// Starts `xdg-open` with `address` as its one and only argument, directly and never through a
// shell, detached so that the caller waits for nothing and no zombie is left. An empty address
// starts nothing. Every failure is silent.
void open_with_desktop(const Utf8& address);

} // namespace lorvane
