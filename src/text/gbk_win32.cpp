#include "text/gbk.h"

// GBK through the system's code page 936, as the original program converted. The system's converter
// is asked only about what has the shape of a GBK character (ASCII, 0x80, a lead and a trail byte):
// the rules for everything else, and for what the code page leaves out, are the program's own and
// the same as on the other systems (gbk_iconv.cpp): a byte that begins nothing becomes U+FFFD, a
// well-shaped pair without a character becomes one U+FFFD, a character GBK lacks becomes one "?" and
// each malformed UTF-8 byte a "?" of its own.

#include <windows.h>

#include <string>

namespace lorvane {

namespace {

constexpr UINT gbk_code_page = 936;
constexpr std::string_view replacement_character = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
constexpr char unknown_gbk = '?';
constexpr wchar_t unknown_wide = L'?';
constexpr char32_t first_supplementary = 0x10000;
// Code page 936 gives the user-defined areas of GBK (AAA1..AFFE, F8A1..FEFE, A140..A7A0) and the
// lone byte 0xFF characters of the private use area; they are nobody's text but one machine's, and
// iconv knows none of them, so they count as unknown on both sides.
constexpr char32_t private_use_first = 0xE000;
constexpr char32_t private_use_last = 0xF8FF;

bool is_private_use(char32_t c) {
    return c >= private_use_first && c <= private_use_last;
}

// The one character that `gbk` (one byte, or a pair) stands for in code page 936, or 0.
char32_t decode_one(std::string_view gbk) {
    wchar_t wide[2] = {};
    const int n = MultiByteToWideChar(gbk_code_page, MB_ERR_INVALID_CHARS, gbk.data(), static_cast<int>(gbk.size()),
                                      wide, 2);
    if (n != 1 || is_private_use(static_cast<char32_t>(wide[0]))) {
        return 0;
    }
    return static_cast<char32_t>(wide[0]);
}

// The length of the GBK unit `s` begins with: 1 for ASCII and 0x80, 2 for a well-shaped pair, 0 for
// a byte that begins no character. `s` is not empty.
std::size_t gbk_unit_length(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead <= 0x80) {
        return 1;
    }
    return is_gbk_pair(s) ? 2 : 0;
}

} // namespace

std::string gbk_to_utf8(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    std::size_t i = 0;
    while (i < gbk.size()) {
        const auto byte = static_cast<unsigned char>(gbk[i]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        const std::size_t length = gbk_unit_length(gbk.substr(i));
        const char32_t c = length == 0 ? 0 : decode_one(gbk.substr(i, length));
        if (c == 0) {
            out.append(replacement_character);
        } else {
            append_utf8(out, c);
        }
        i += length == 0 ? 1 : length;
    }
    return out;
}

Text utf8_to_gbk(std::string_view utf8) {
    // UTF-16 of the text, with "?" already in place of what code page 936 cannot hold at all (the
    // characters beyond the BMP, the private use area) and of each malformed byte.
    std::wstring wide;
    wide.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            wide.push_back(static_cast<wchar_t>(byte));
            ++i;
            continue;
        }
        const std::size_t length = utf8_sequence_length(utf8.substr(i));
        if (length == 0) {
            wide.push_back(unknown_wide);
            ++i;
            continue;
        }
        char32_t c = byte & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        wide.push_back(c >= first_supplementary || is_private_use(c) ? unknown_wide : static_cast<wchar_t>(c));
        i += length;
    }
    if (wide.empty()) {
        return {};
    }
    // No best fit: a character without its own GBK form becomes "?", never a look-alike.
    const char unknown[] = {unknown_gbk, '\0'};
    const int size = static_cast<int>(wide.size());
    const int needed =
        WideCharToMultiByte(gbk_code_page, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, unknown, nullptr);
    Text out(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(gbk_code_page, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), needed, unknown, nullptr);
    return out;
}

namespace {

constexpr UINT gb18030_code_page = 54936;
constexpr std::string_view euro_utf8 = "\xE2\x82\xAC";

bool in_range(char c, unsigned char low, unsigned char high) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
}

// The length of the GB18030 sequence `s` begins with, by its shape: 2 for a lead byte and a trail
// byte, 4 for lead, digit, lead, digit; 0 for a byte that begins neither. `needed` is set when the
// text ends before the sequence its first bytes begin could.
std::size_t gb18030_length(std::string_view s, bool& needed) {
    needed = false;
    if (!in_range(s[0], 0x81, 0xFE)) {
        return 0;
    }
    if (s.size() < 2) {
        needed = true;
        return 0;
    }
    if (in_range(s[1], 0x30, 0x39)) {
        if (s.size() < 4) {
            needed = s.size() < 3 || in_range(s[2], 0x81, 0xFE);
            return 0;
        }
        return in_range(s[2], 0x81, 0xFE) && in_range(s[3], 0x30, 0x39) ? 4 : 0;
    }
    return in_range(s[1], 0x40, 0x7E) || in_range(s[1], 0x80, 0xFE) ? 2 : 0;
}

} // namespace

std::string gb18030_to_utf8(std::string_view bytes) {
    // Windows has code page 54936 for GB18030; a system without it (Wine among them) decodes the
    // two-byte characters, GB18030's GBK part, through code page 936.
    static const bool gb18030_known = IsValidCodePage(gb18030_code_page) != 0;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        bool needed = false;
        const std::size_t length = gb18030_length(bytes.substr(i), needed);
        if (needed) {
            out.append(replacement_character); // cut short by the end of the body
            break;
        }
        wchar_t wide[2] = {};
        int n = 0;
        if (length != 0 && gb18030_known) {
            n = MultiByteToWideChar(gb18030_code_page, MB_ERR_INVALID_CHARS, bytes.data() + i, static_cast<int>(length),
                                    wide, 2);
        } else if (length == 2) {
            n = MultiByteToWideChar(gbk_code_page, MB_ERR_INVALID_CHARS, bytes.data() + i, 2, wide, 2);
        } else if (length == 4) {
            // Without the code page, a four-byte character is one unknown character: none of them is
            // in GBK, so the program's text gets the same "?" either way.
            out.append(replacement_character);
            i += length;
            continue;
        }
        if (n == 1) {
            append_utf8(out, static_cast<char32_t>(wide[0]));
        } else if (n == 2 && wide[0] >= 0xD800 && wide[0] < 0xDC00) {
            append_utf8(out, 0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) +
                                 (static_cast<char32_t>(wide[1]) - 0xDC00));
        } else {
            out.append(byte == 0x80 ? euro_utf8 : replacement_character);
            i += 1;
            continue;
        }
        i += length;
    }
    return out;
}

} // namespace lorvane
