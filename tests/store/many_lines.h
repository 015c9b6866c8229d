#pragma once

// A section of many entry lines and every third of their keys, for removing thousands of keys at
// once: the keys are asked for in capitals, the lines hold them in small letters.

#include "text/text.h"

#include <string>

namespace lorvane::test {

struct ManyLines {
    Text before; // "[s]" and `count` lines "record <i>=value <i>"
    Text after;  // the same without the lines of `keys`
    TextList keys;
};

inline ManyLines every_third_line_asked(int count) {
    ManyLines lines{"[s]\r\n", "[s]\r\n", {}};
    for (int i = 0; i < count; ++i) {
        const Text line = "record " + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
        lines.before += line;
        if (i % 3 == 0) {
            lines.keys.push_back("RECORD " + std::to_string(i));
        } else {
            lines.after += line;
        }
    }
    return lines;
}

} // namespace lorvane::test
