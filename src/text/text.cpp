#include "text/text.h"

#include "text/gbk.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace lorvane {

namespace {

constexpr unsigned char fold_ascii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Steps from byte offset `i` to the next character: a lead byte takes the byte after it along, unless
// that is the CR of a line end. Returns a value past `n` when a lead byte stands last, which ends every
// stepping loop.
constexpr std::size_t next_char(std::string_view text, std::size_t i) {
    return is_lead_byte(static_cast<unsigned char>(text[i])) && !line_end_at(text, i + 1) ? i + 2 : i + 1;
}

// `part` at byte offset `at` of `text`, ASCII letters folded where `part` has a character start.
// The caller has checked that the bytes fit.
bool matches_at(std::string_view text, std::size_t at, std::string_view part, bool ignore_case) {
    if (!ignore_case) {
        return std::memcmp(text.data() + at, part.data(), part.size()) == 0;
    }
    std::size_t j = 0;
    while (j < part.size()) {
        const auto p = static_cast<unsigned char>(part[j]);
        const auto t = static_cast<unsigned char>(text[at + j]);
        if (is_lead_byte(p)) {
            // The trail byte is never folded: 0x41..0x5A there belong to the character.
            if (p != t || (j + 1 < part.size() && part[j + 1] != text[at + j + 1])) {
                return false;
            }
            j += 2;
        } else {
            if (fold_ascii(p) != fold_ascii(t)) {
                return false;
            }
            ++j;
        }
    }
    return true;
}

} // namespace

std::size_t next_lead_byte(std::string_view text, std::size_t from, std::size_t limit) {
    constexpr std::uint64_t high_bits = 0x8080808080808080;
    constexpr std::size_t word = sizeof(std::uint64_t);
    const std::size_t end = std::min(limit, text.size());
    std::size_t i = from;
    for (std::uint64_t bytes = 0; i + word <= end; i += word) {
        std::memcpy(&bytes, text.data() + i, word);
        if ((bytes & high_bits) != 0) {
            break;
        }
    }
    while (i < end && !is_lead_byte(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    return i;
}

namespace {

// Byte offset of the first `part` at or after `from`, stepping by characters; npos when none.
std::size_t find_from(std::string_view text, std::string_view part, std::size_t from, bool ignore_case) {
    if (part.empty() || part.size() > text.size()) {
        return std::string_view::npos;
    }
    if (ignore_case) {
        const std::size_t last = text.size() - part.size();
        const unsigned char first_folded = fold_ascii(static_cast<unsigned char>(part[0]));
        for (std::size_t i = from; i <= last; i = next_char(text, i)) {
            // The first byte decides most positions, so the full comparison runs rarely.
            if (fold_ascii(static_cast<unsigned char>(text[i])) == first_folded && matches_at(text, i, part, true)) {
                return i;
            }
        }
        return std::string_view::npos;
    }
    // The library's search finds the next match at any byte; stepping by characters up to it tells
    // whether a character begins there. No match begins before the one found, so each byte is
    // searched once and stepped over once.
    std::size_t i = from;
    for (std::size_t candidate = text.find(part, i); candidate != std::string_view::npos;
         candidate = text.find(part, i)) {
        while (i < candidate) {
            i = next_lead_byte(text, i, candidate);
            if (i < candidate) {
                i = next_char(text, i); // a lead byte takes the byte after it along
            }
        }
        if (i == candidate) {
            return candidate;
        }
        // The match began with the second byte of a character: search on after that character.
    }
    return std::string_view::npos;
}

// Clamps a 1-based position to a byte offset: 1 or less is the beginning.
std::size_t offset_of(Position start) {
    return start <= 1 ? 0 : static_cast<std::size_t>(start - 1);
}

} // namespace

Position position_of(std::string_view text, std::string_view part, Position start, bool ignore_case) {
    const std::size_t from = offset_of(start);
    if (from >= text.size()) {
        return -1;
    }
    if (part.empty()) {
        return 1;
    }
    const std::size_t at = find_from(text, part, from, ignore_case);
    return at == std::string_view::npos ? -1 : static_cast<Position>(at) + 1;
}

Text take_left(std::string_view text, Position n) {
    if (n < 1) {
        return {};
    }
    return Text(text.substr(0, static_cast<std::size_t>(n)));
}

Text take_mid(std::string_view text, Position start, Position count) {
    if (start < 1 || start > byte_length(text) || count < 1) {
        return {};
    }
    return Text(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

Position byte_length(std::string_view text) {
    return static_cast<Position>(text.size());
}

Text replace_all(std::string_view text, std::string_view old_part, std::string_view new_part) {
    if (text.empty() || old_part.empty()) {
        return Text(text);
    }
    Text out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = find_from(text, old_part, 0, false); at != std::string_view::npos;
         at = find_from(text, old_part, copied, false)) {
        out.append(text.substr(copied, at - copied));
        out.append(new_part);
        copied = at + old_part.size();
    }
    out.append(text.substr(copied));
    return out;
}

TextList split_by(std::string_view text, std::string_view delimiter) {
    TextList pieces;
    if (text.empty()) {
        return pieces;
    }
    if (delimiter.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t piece_start = 0;
    for (std::size_t at = find_from(text, delimiter, 0, false); at != std::string_view::npos;
         at = find_from(text, delimiter, piece_start, false)) {
        pieces.emplace_back(text.substr(piece_start, at - piece_start));
        piece_start = at + delimiter.size();
    }
    if (piece_start < text.size()) {
        pieces.emplace_back(text.substr(piece_start));
    }
    return pieces;
}

bool last_character_cut(std::string_view text) {
    // A byte below 0x80 always ends a character, so the characters of the run of bytes of 0x80 and
    // above at the end pair up from its first byte: an odd run leaves its last byte alone.
    std::size_t run = 0;
    while (run < text.size() && is_lead_byte(static_cast<unsigned char>(text[text.size() - 1 - run]))) {
        ++run;
    }
    return run % 2 == 1;
}

bool begins_character(std::string_view text, std::size_t at, std::size_t from) {
    if (line_end_at(text, at)) {
        return true; // a lead byte before it stands alone
    }
    // An odd run of bytes of 0x80 and above leaves byte `at` as the second byte of its last character.
    std::size_t run = 0;
    while (at - run > from && is_lead_byte(static_cast<unsigned char>(text[at - run - 1]))) {
        ++run;
    }
    return run % 2 == 0;
}

std::size_t find_character(std::string_view text, char c, std::size_t from) {
    while (from < text.size()) {
        const void* hit = std::memchr(text.data() + from, c, text.size() - from);
        if (hit == nullptr) {
            return std::string_view::npos;
        }
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        if (begins_character(text, at, from)) {
            return at;
        }
        from = at + 1; // the hit ended a character, so the byte after it begins one
    }
    return std::string_view::npos;
}

LineSpan line_from(std::string_view text, std::size_t begin) {
    // Every CR LF ends a line, also right after a lead byte, which then stands alone: no character
    // needs to be told apart on the way, and a lone CR is part of the line whatever it follows.
    for (std::size_t from = begin; from < text.size();) {
        const void* hit = std::memchr(text.data() + from, '\r', text.size() - from);
        if (hit == nullptr) {
            break;
        }
        const auto cr = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        if (cr + 1 < text.size() && text[cr + 1] == '\n') {
            return {begin, cr - begin, true};
        }
        from = cr + 1;
    }
    return {begin, text.size() - begin, false};
}

std::vector<LineSpan> split_lines(std::string_view text) {
    std::vector<LineSpan> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        const LineSpan line = line_from(text, begin);
        lines.push_back(line);
        begin = line.stop();
    }
    return lines;
}

namespace {

constexpr unsigned char full_width_row = 0xA3;    // A3 A1..A3 FE: full-width ASCII
constexpr unsigned char symbol_row = 0xA1;        // A1 xx: punctuation and symbols
constexpr unsigned char ideographic_space = 0xA1; // A1 A1
constexpr unsigned char wave_dash = 0xAB;         // A1 AB
constexpr unsigned char white_star = 0xEE;        // A1 EE
constexpr unsigned char black_star = 0xEF;        // A1 EF
constexpr unsigned char high_bit = 0x80;

// Full-width forms that users type with a Chinese input method, mapped to their ASCII counterparts.
Text narrow_full_width(std::string_view text) {
    Text out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (!is_lead_byte(lead) || i + 1 >= text.size() || line_end_at(text, i + 1)) {
            out.push_back(text[i]);
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        if (lead == full_width_row && trail >= 0xA1 && trail <= 0xFE) {
            out.push_back(static_cast<char>(trail & ~high_bit));
        } else if (lead == symbol_row && trail == ideographic_space) {
            out.push_back(' ');
        } else if (lead == symbol_row && trail == wave_dash) {
            out.push_back('~');
        } else if (lead == symbol_row && (trail == white_star || trail == black_star)) {
            out.push_back('*');
        } else {
            out.append(text.substr(i, 2));
        }
        i += 2;
    }
    return out;
}

constexpr bool is_c_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::int64_t parse_integer(std::string_view text) {
    const Text narrow = narrow_full_width(text);
    std::size_t i = 0;
    while (i < narrow.size() && is_c_space(narrow[i])) {
        ++i;
    }
    bool negative = false;
    if (i < narrow.size() && (narrow[i] == '+' || narrow[i] == '-')) {
        negative = narrow[i] == '-';
        ++i;
    }
    // Accumulate towards the sign so that the most negative value fits; saturate beyond the range.
    constexpr std::int64_t low = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; i < narrow.size() && narrow[i] >= '0' && narrow[i] <= '9'; ++i) {
        const int digit = narrow[i] - '0';
        if (negative) {
            value = (value < (low + digit) / 10) ? low : value * 10 - digit;
        } else {
            value = (value > (high - digit) / 10) ? high : value * 10 + digit;
        }
    }
    return value;
}

Text format_integer(std::int64_t n) {
    constexpr std::size_t max_digits = 24;
    char buffer[max_digits];
    const auto result = std::to_chars(buffer, buffer + max_digits, n);
    return Text(buffer, result.ptr);
}

Text format_timestamp(std::time_t t) {
    static const Text year = gbk("年");
    static const Text month = gbk("月");
    static const Text day = gbk("日");
    static const Text hour = gbk("时");
    static const Text minute = gbk("分");
    static const Text second = gbk("秒");
    constexpr int base_year = 1900;

    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &t) != 0) { // the same, with Microsoft's order of arguments
        return {};
    }
#else
    if (localtime_r(&t, &local) == nullptr) {
        return {};
    }
#endif
    Text out = format_integer(local.tm_year + base_year) + year + format_integer(local.tm_mon + 1) + month +
               format_integer(local.tm_mday) + day;
    // The time is written only as far as its last part that is not zero.
    if (local.tm_sec != 0) {
        out += format_integer(local.tm_hour) + hour + format_integer(local.tm_min) + minute +
               format_integer(local.tm_sec) + second;
    } else if (local.tm_min != 0) {
        out += format_integer(local.tm_hour) + hour + format_integer(local.tm_min) + minute;
    } else if (local.tm_hour != 0) {
        out += format_integer(local.tm_hour) + hour;
    }
    return out;
}

namespace {

// The figures of a date-time text: year, month, day, hour, minute, second (the time may be left out).
// False for any other form, or a figure out of its range.
bool read_timestamp_parts(std::string_view text, std::array<int, 6>& parts) {
    static const Text units[] = {gbk("年"), gbk("月"), gbk("日"), gbk("时"), gbk("分"), gbk("秒")};
    constexpr std::size_t date_parts = 3;
    // The range each part may take.
    constexpr int lowest[] = {1, 1, 1, 0, 0, 0};
    constexpr int highest[] = {9999, 12, 31, 23, 59, 60};
    parts = {};
    std::size_t read = 0;
    while (!text.empty() && read < std::size(units)) {
        std::size_t digits = 0;
        while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9') {
            ++digits;
        }
        if (digits == 0 || !text.substr(digits).starts_with(units[read])) {
            return false;
        }
        const int number = static_cast<int>(parse_integer(text.substr(0, digits)));
        if (number < lowest[read] || number > highest[read]) {
            return false;
        }
        parts[read++] = number;
        text.remove_prefix(digits + units[read - 1].size());
    }
    return text.empty() && read >= date_parts;
}

int days_in_month(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

std::optional<std::time_t> parse_timestamp(std::string_view text) {
    constexpr int base_year = 1900;
    std::array<int, 6> parts{};
    if (!read_timestamp_parts(text, parts)) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = parts[0] - base_year;
    local.tm_mon = parts[1] - 1;
    local.tm_mday = parts[2];
    local.tm_hour = parts[3];
    local.tm_min = parts[4];
    local.tm_sec = parts[5];
    local.tm_isdst = -1;
    const std::tm asked = local;
    const std::time_t t = std::mktime(&local);
    // mktime moves a day that does not exist (31 June) into the next month.
    if (t == static_cast<std::time_t>(-1) || local.tm_mday != asked.tm_mday || local.tm_mon != asked.tm_mon) {
        return std::nullopt;
    }
    return t;
}

std::optional<std::uint64_t> timestamp_order(std::string_view text) {
    std::array<int, 6> parts{};
    if (!read_timestamp_parts(text, parts) || parts[2] > days_in_month(parts[0], parts[1])) {
        return std::nullopt;
    }
    // Each figure in a field wide enough for its range, the year first.
    std::uint64_t order = 0;
    constexpr std::uint64_t widths[] = {10000, 13, 32, 24, 60, 61};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        order = order * widths[i] + static_cast<std::uint64_t>(parts[i]);
    }
    return order;
}

std::size_t find_last_byte(std::string_view text, char c) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    constexpr std::size_t word_size = sizeof(std::uint64_t);
    const std::uint64_t pattern = ones * static_cast<unsigned char>(c);
    std::size_t end = text.size();
    for (; end >= word_size; end -= word_size) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + end - word_size, word_size);
        // Zero where a byte is `c`; the test below is non-zero exactly when some byte is zero.
        const std::uint64_t matched = word ^ pattern;
        if (((matched - ones) & ~matched & highs) != 0) {
            break;
        }
    }
    for (; end > 0; --end) {
        if (text[end - 1] == c) {
            return end - 1;
        }
    }
    return std::string_view::npos;
}

std::size_t find_any_byte(std::string_view text, std::string_view bytes) {
    if (bytes.size() == 1) {
        const void* hit = std::memchr(text.data(), bytes[0], text.size());
        return hit == nullptr ? std::string_view::npos
                              : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    }
    // Every asked byte below 0x20, as line ends and the bytes no file holds: most texts hold no such
    // byte at all, and eight bytes at a time tell where the first one may be.
    const bool all_control =
        std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) < 0x20; });
    std::size_t i = 0;
    if (all_control) {
        // A byte gets its high bit set here when it is below 0x20 (bytes of 0x80 and above are masked
        // out by ~word).
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        constexpr std::size_t word_size = sizeof(std::uint64_t);
        const auto holds_control = [&text](std::size_t at) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + at, word_size);
            return ((word - 0x20 * ones) & ~word & highs) != 0;
        };
        for (; i + word_size <= text.size(); i += word_size) {
            if (holds_control(i)) {
                break;
            }
        }
        // The last bytes as one word that overlaps the one before: no byte at a time for the rest.
        const bool past_words = i + word_size > text.size();
        if (i == text.size() || (past_words && text.size() >= word_size && !holds_control(text.size() - word_size))) {
            return std::string_view::npos;
        }
    }
    std::array<std::uint64_t, 4> wanted{};
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        wanted[c / 64] |= std::uint64_t{1} << (c % 64);
    }
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((wanted[c / 64] >> (c % 64) & 1) != 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string_view trim_leading_blanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank_byte(text[i])) {
        ++i;
    }
    return text.substr(i);
}

std::string_view trim_blanks(std::string_view text) {
    text = trim_leading_blanks(text);
    std::size_t n = text.size();
    while (n > 0 && is_blank_byte(text[n - 1])) {
        --n;
    }
    return text.substr(0, n);
}

} // namespace lorvane
