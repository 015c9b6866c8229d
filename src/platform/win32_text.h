#pragma once

// Inside the Win32 half of the platform layer: the program's paths are GBK text, as they were for
// the original program on a Chinese Windows; the system's wide functions take UTF-16.

#include "text/text.h"

#include <string>
#include <string_view>

namespace lorvane {

// GBK text to UTF-16 for the system's wide functions.
std::wstring to_wide(const Text& text);
// UTF-16 from the system to GBK text; what GBK lacks becomes "?".
Text from_wide(std::wstring_view wide);

} // namespace lorvane
