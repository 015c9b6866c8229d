#pragma once

// A data file as another editor saves the same text: UTF-8 or UTF-16 of either byte order, with its
// byte order mark in front (Notepad's "UTF-8", "Unicode" and "Unicode big endian"). Its UTF-16 is
// encoded here by hand, apart from the program's own conversions, so that a fault in those shows.

#include "text/gbk.h"
#include "text/text.h"

#include <ostream>
#include <string>
#include <string_view>

namespace lorvane::test {

enum class SavedAs { utf8, utf16_le, utf16_be };

inline void PrintTo(SavedAs as, std::ostream* os) {
    *os << (as == SavedAs::utf8 ? "utf8" : as == SavedAs::utf16_le ? "utf16_le" : "utf16_be");
}

// UTF-8 code points from well-formed UTF-8, as UTF-16 units in the order asked for.
inline std::string utf16_of(std::string_view utf8, bool big_endian) {
    std::string out;
    const auto unit = [&](char32_t u) {
        const char low = static_cast<char>(u & 0xFF);
        const char high = static_cast<char>(u >> 8);
        out += big_endian ? std::string{high, low} : std::string{low, high};
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t j = 1; j < length; ++j) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + j]) & 0x3F);
        }
        i += length;
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// `utf8` saved with a mark in the encoding asked for.
inline std::string saved_utf8_as(std::string_view utf8, SavedAs as) {
    switch (as) {
    case SavedAs::utf8:
        return "\xEF\xBB\xBF" + std::string(utf8);
    case SavedAs::utf16_le:
        return "\xFF\xFE" + utf16_of(utf8, false);
    case SavedAs::utf16_be:
        return "\xFE\xFF" + utf16_of(utf8, true);
    }
    return {};
}

// The same text as `gbk_text`, saved with a mark in the encoding asked for.
inline std::string saved_as(const Text& gbk_text, SavedAs as) {
    return saved_utf8_as(gbk_to_utf8(gbk_text), as);
}

} // namespace lorvane::test
