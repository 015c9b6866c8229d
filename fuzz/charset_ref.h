#pragma once

// Plain reference versions of the conversions the web targets check: UTF-8, GBK and GB18030 bytes
// read into characters, and characters put into code page 936. The readers work from the tables of
// well-formed sequences, one character at a time; each character is converted by a call of glibc's
// iconv of its own, so that a fault in the program's own stepping or in its handling of iconv's
// errors shows as a disagreement. Nothing here calls the code under test.

#include "fuzz_support.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lorvane::fuzz::ref {

constexpr char32_t replacement = 0xFFFD;
constexpr char32_t euro = 0x20AC;

// One iconv conversion of a whole, short input: the output, or nothing when iconv rejects any of it
// (an invalid or unconvertible sequence, or one cut short).
inline std::optional<std::string> iconv_whole(const char* to, const char* from, std::string_view in) {
    // One descriptor per direction for the life of the process; the fuzz targets run on one thread.
    static struct Descriptors {
        std::unordered_map<std::string, iconv_t> open;
        ~Descriptors() {
            for (const auto& [direction, cd] : open) {
                iconv_close(cd);
            }
        }
    } descriptors;
    const std::string direction = std::string(to) + "<" + from;
    auto found = descriptors.open.find(direction);
    if (found == descriptors.open.end()) {
        found = descriptors.open.emplace(direction, iconv_open(to, from)).first;
        FUZZ_CHECK(found->second != reinterpret_cast<iconv_t>(-1));
    }
    const iconv_t cd = found->second;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::array<char, 64> buffer{};
    char* src = const_cast<char*>(in.data()); // iconv's signature; it does not write the input
    std::size_t src_left = in.size();
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    return std::string(buffer.data(), buffer.size() - dst_left);
}

// The UTF-8 bytes of a scalar value, by iconv as well.
inline std::string utf8_of(char32_t c) {
    std::string utf32(4, '\0');
    for (std::size_t k = 0; k < 4; ++k) {
        utf32[k] = static_cast<char>((c >> (8 * k)) & 0xFF);
    }
    const auto utf8 = iconv_whole("UTF-8", "UTF-32LE", utf32);
    FUZZ_CHECK(utf8.has_value());
    return *utf8;
}

// The code page 936 bytes of one character, by glibc's "CP936": "?" for a character it lacks,
// which includes one that iconv turns into nothing without an error (it does so with the tag
// characters U+E0000..U+E007F).
inline const std::string& cp936_of(char32_t c) {
    static std::unordered_map<char32_t, std::string> known;
    auto found = known.find(c);
    if (found == known.end()) {
        const auto bytes = iconv_whole("CP936", "UTF-8", utf8_of(c));
        found = known.emplace(c, bytes && !bytes->empty() ? *bytes : "?").first;
    }
    return found->second;
}

inline std::string cp936_of(const std::vector<char32_t>& text) {
    std::string out;
    for (const char32_t c : text) {
        out += cp936_of(c);
    }
    return out;
}

// The one character `bytes` hold in `charset`, or nothing when iconv rejects them.
inline std::optional<char32_t> character_in(const char* charset, std::string_view bytes) {
    const auto utf8 = iconv_whole("UTF-32LE", charset, bytes);
    if (!utf8 || utf8->size() != 4) {
        return std::nullopt;
    }
    char32_t c = 0;
    for (std::size_t k = 4; k-- > 0;) {
        c = (c << 8) | static_cast<unsigned char>((*utf8)[k]);
    }
    return c;
}

struct ByteRange {
    unsigned char low;
    unsigned char high;
    bool holds(char c) const {
        const auto b = static_cast<unsigned char>(c);
        return b >= low && b <= high;
    }
};

// The well-formed UTF-8 sequences beyond ASCII, as the Unicode standard tabulates them: the range
// of each byte, by first byte.
struct Utf8Form {
    std::size_t length;
    std::array<ByteRange, 4> bytes;
};
inline constexpr std::array<Utf8Form, 8> utf8_forms{{
    {2, {{{0xC2, 0xDF}, {0x80, 0xBF}}}},
    {3, {{{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}}},
    {3, {{{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}}},
    {3, {{{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}}},
    {3, {{{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}}},
    {4, {{{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}}},
    {4, {{{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}}},
    {4, {{{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}}},
}};

// `bytes` read as UTF-8 up to the first zero character: each maximal part of a well-formed
// sequence that does not complete (a byte no sequence starts with, or a start cut short) is one
// U+FFFD.
inline std::vector<char32_t> utf8_characters(std::string_view bytes) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0) {
            break;
        }
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        const Utf8Form* form = nullptr;
        for (const Utf8Form& f : utf8_forms) {
            form = f.bytes[0].holds(bytes[i]) ? &f : form;
        }
        std::size_t taken = 1;
        while (form != nullptr && taken < form->length && i + taken < bytes.size() &&
               form->bytes[taken].holds(bytes[i + taken])) {
            ++taken;
        }
        if (form == nullptr || taken < form->length) {
            out.push_back(replacement);
        } else {
            char32_t c = b & (0xFFu >> (form->length + 1));
            for (std::size_t k = 1; k < taken; ++k) {
                c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            }
            out.push_back(c);
        }
        i += taken;
    }
    return out;
}

inline bool gbk_lead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

// GBK (code page 936) bytes read into characters: ASCII, 0x80 the euro sign, a lead byte with a
// trail byte 40..FE other than 7F one character (one U+FFFD when the code page has none for it),
// and any other byte one U+FFFD of its own.
inline std::vector<char32_t> gbk_characters(std::string_view bytes) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const bool pair =
            gbk_lead(b) && i + 1 < bytes.size() && ByteRange{0x40, 0xFE}.holds(bytes[i + 1]) && bytes[i + 1] != 0x7F;
        if (b < 0x80) {
            out.push_back(b);
        } else if (b == 0x80) {
            out.push_back(euro);
        } else if (pair) {
            out.push_back(character_in("CP936", bytes.substr(i, 2)).value_or(replacement));
        } else {
            out.push_back(replacement);
        }
        i += pair ? 2 : 1;
    }
    return out;
}

// GB18030 bytes read into characters: ASCII, 0x80 the euro sign as in code page 936, two- and
// four-byte sequences through iconv. A byte that begins no sequence iconv takes is one U+FFFD, and
// the bytes after it are read afresh; a sequence cut short by the end is one U+FFFD that ends the
// text.
inline std::vector<char32_t> gb18030_characters(std::string_view bytes) {
    const ByteRange digit{0x30, 0x39};
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const std::string_view rest = bytes.substr(i);
        std::size_t length = 1; // of the sequence that begins here
        if (gbk_lead(b) && rest.size() >= 2) {
            length = digit.holds(rest[1]) ? 4 : 2;
        }
        if (b < 0x80) {
            out.push_back(b);
        } else if (b == 0x80) {
            out.push_back(euro);
        } else if (gbk_lead(b) && (rest.size() < 2 || (digit.holds(rest[1]) && rest.size() < 4 &&
                                                       (rest.size() < 3 || gbk_lead(rest[2]))))) {
            out.push_back(replacement); // a start that the end cuts short
            break;
        } else if (const auto c = gbk_lead(b) ? character_in("GB18030", rest.substr(0, length)) : std::nullopt) {
            out.push_back(*c);
            i += length;
            continue;
        } else {
            out.push_back(replacement);
        }
        ++i;
    }
    return out;
}

// The characters up to the first zero.
inline std::vector<char32_t> until_zero(std::vector<char32_t> text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0) {
            text.resize(i);
            break;
        }
    }
    return text;
}

} // namespace lorvane::fuzz::ref
