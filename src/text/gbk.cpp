#include "text/gbk.h"
#include "text/text.h"

#include "text/beside.h"

#include <iterator>

// What the GBK conversion needs beside the system's converter, the same on every system: the shape
// of UTF-8 and of GBK's two-byte characters, and UTF-16 as Notepad saves it.

namespace lorvane {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

constexpr bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

} // namespace

// A lead byte 81..FE and a trail byte 40..FE other than 7F: the shape of a two-byte GBK character,
// taken as one unknown character when iconv has no mapping for it (user-defined areas).
bool is_gbk_pair(std::string_view s) {
    if (s.size() < 2) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(s[0]);
    const auto trail = static_cast<unsigned char>(s[1]);
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

std::size_t utf8_sequence_length(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        second_low = b0 == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        second_high = b0 == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        second_low = b0 == 0xF0 ? 0x90 : 0x80;
        second_high = b0 == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < length) {
        return 0;
    }
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (b1 < second_low || b1 > second_high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(static_cast<unsigned char>(s[i]))) {
            return 0;
        }
    }
    return length;
}

bool is_utf8(std::string_view bytes) {
    std::size_t i = 0;
    for (;;) {
        i = next_lead_byte(bytes, i); // runs of ASCII, eight bytes at a time
        if (i >= bytes.size()) {
            break;
        }
        const std::size_t length = utf8_sequence_length(bytes.substr(i));
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

namespace {

constexpr char32_t high_surrogates = 0xD800;
constexpr char32_t low_surrogates = 0xDC00;
constexpr char32_t surrogate_end = 0xE000;
constexpr char32_t first_supplementary = 0x10000;
constexpr int surrogate_bits = 10;

} // namespace

void append_utf8(std::string& out, char32_t c) {
    const auto byte = [&out](char32_t b) { out.push_back(static_cast<char>(b)); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < first_supplementary) {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

Utf16Decoded utf16_to_utf8(std::string_view utf16, ByteOrder order) {
    const std::size_t first = order == ByteOrder::little_endian ? 0 : 1; // the unit's low byte
    const auto unit = [&](std::size_t i) -> char32_t {
        return static_cast<unsigned char>(utf16[i + first]) | (static_cast<unsigned char>(utf16[i + 1 - first]) << 8);
    };
    Utf16Decoded out;
    out.utf8.reserve(utf16.size() + utf16.size() / 2); // a unit gives at most 3 bytes
    std::size_t i = 0;
    for (; i + 2 <= utf16.size(); i += 2) {
        const char32_t c = unit(i);
        if (c < high_surrogates || c >= surrogate_end) {
            append_utf8(out.utf8, c);
            continue;
        }
        const char32_t low = c < low_surrogates && i + 4 <= utf16.size() ? unit(i + 2) : 0;
        if (low >= low_surrogates && low < surrogate_end) {
            append_utf8(out.utf8,
                        first_supplementary + ((c - high_surrogates) << surrogate_bits) + (low - low_surrogates));
            i += 2;
        } else {
            out.utf8.append(replacement_character);
            out.well_formed = false;
        }
    }
    if (i < utf16.size()) {
        out.utf8.append(replacement_character);
        out.well_formed = false;
    }
    return out;
}

namespace {

TextList each_in_one_run(const std::vector<std::string_view>& utf8_texts) {
    const auto one_by_one = [&utf8_texts] {
        TextList out;
        out.reserve(utf8_texts.size());
        for (const std::string_view text : utf8_texts) {
            out.push_back(utf8_to_gbk(text));
        }
        return out;
    };
    // Joined by zero bytes, which convert to themselves and never stand in a GBK character, so the
    // result splits where the texts met. A sequence cut at a text's end stays cut before the zero
    // byte and becomes "?" as at the end of a text. A text that holds a zero byte itself would split
    // wrongly: then each is converted alone.
    std::size_t length = 0;
    for (const std::string_view text : utf8_texts) {
        if (text.find('\0') != std::string_view::npos) {
            return one_by_one();
        }
        length += text.size() + 1;
    }
    std::string joined;
    joined.reserve(length);
    for (const std::string_view text : utf8_texts) {
        joined.append(text).push_back('\0');
    }
    const Text converted = utf8_to_gbk(joined);
    TextList out;
    out.reserve(utf8_texts.size());
    std::size_t from = 0;
    for (std::size_t end = converted.find('\0'); end != Text::npos; end = converted.find('\0', from)) {
        out.emplace_back(converted, from, end - from);
        from = end + 1;
    }
    return out.size() == utf8_texts.size() && from == converted.size() ? out : one_by_one();
}

} // namespace

TextList utf8_to_gbk_each(const std::vector<std::string_view>& utf8_texts) {
    // A long list is converted in two halves at once, each on a thread of its own converter: the
    // names of a list of tens of thousands of links cost milliseconds.
    constexpr std::size_t worth_a_thread = 256 * 1024;
    std::size_t length = 0;
    for (const std::string_view text : utf8_texts) {
        length += text.size();
    }
    if (length < worth_a_thread) {
        return each_in_one_run(utf8_texts);
    }
    const auto middle = utf8_texts.begin() + static_cast<std::ptrdiff_t>(utf8_texts.size() / 2);
    const std::vector<std::string_view> first(utf8_texts.begin(), middle);
    const std::vector<std::string_view> second(middle, utf8_texts.end());
    BesideAnswer<TextList> later = beside([&second] { return each_in_one_run(second); });
    TextList out = each_in_one_run(first);
    TextList rest = later.get();
    out.reserve(out.size() + rest.size());
    std::move(rest.begin(), rest.end(), std::back_inserter(out));
    return out;
}

} // namespace lorvane
