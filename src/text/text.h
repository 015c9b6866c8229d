#pragma once

// Text inside the program is GBK (code page 936) bytes. Lengths and positions count bytes, so a
// Chinese character counts two. Where an operation steps by characters, a byte of 0x80 or above is
// the lead byte of a two-byte character and is stepped over together with the byte after it; a lead
// byte at the very end of the text ends the stepping. A line end is never part of a character: a lead
// byte right before CR LF (a character another program cut off) stands alone, as it does at the end.
//
// Positions are 1-based, as in the program's own arithmetic; -1 means "not found".

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorvane {

using Text = std::string;
using TextList = std::vector<Text>;

// Raw bytes as they came from the network: neither GBK nor UTF-8 until decoded. A type of its own,
// so that a body is never taken for text by accident.
struct Bytes {
    std::string value;
};

// UTF-8 text, as the network and the desktop take it.
struct Utf8 {
    std::string value;
};
using Position = std::int64_t;

// True when byte `c` starts a two-byte GBK character.
constexpr bool is_lead_byte(unsigned char c) {
    return c >= 0x80;
}

// True when a CR LF stands at byte offset `at` of `text`: a line end, which no lead byte before it
// takes as its second byte.
constexpr bool line_end_at(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n';
}

// 1-based position of the first occurrence of `part` at or after `start`, found only where a
// character begins (stepping starts at `start`); -1 when there is none. A `start` of 1 or less means
// the beginning, one beyond the last byte finds nothing. An empty `part` gives 1 while anything is
// left to search. `ignore_case` folds ASCII letters, never the second byte of a character.
Position position_of(std::string_view text, std::string_view part, Position start = 1, bool ignore_case = false);

// These three count bytes and may cut a two-byte character.
Text take_left(std::string_view text, Position n);                    // empty when n < 1
Text take_mid(std::string_view text, Position start, Position count); // empty outside the text
Position byte_length(std::string_view text);

// Every occurrence, left to right without overlap, where a character begins; inserted text is not
// searched again.
Text replace_all(std::string_view text, std::string_view old_part, std::string_view new_part);
// Each delimiter ends a piece, so empty pieces stay, but a text ending with the delimiter gives no
// empty last piece. An empty text gives no pieces, an empty delimiter the whole text.
TextList split_by(std::string_view text, std::string_view delimiter);

// Full-width digits, signs and spaces (rows A3 and A1) count as their ASCII forms; then leading
// white space, a sign and the digits up to the first other character. No digits give 0; values
// beyond the range saturate.
std::int64_t parse_integer(std::string_view text);
// The value of a hexadecimal digit in either case, or -1 for any other byte.
constexpr int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}
Text format_integer(std::int64_t n);

// The key of a history record: "2020年6月17日9时5分3秒" and its shorter forms, in local time.
Text format_timestamp(std::time_t t);
// The moment such a text names, read in local time; nothing for a text of another form or a date
// that does not exist.
std::optional<std::time_t> parse_timestamp(std::string_view text);
// The same moment as a number that grows with the local date and time written in the text, for
// putting many records in order without asking the time zone about each: nothing where
// parse_timestamp gives nothing for the text's form or for a day the month lacks. Two texts of one
// wall-clock time in a repeated hour compare equal.
std::optional<std::uint64_t> timestamp_order(std::string_view text);

// True when stepping by characters ends on a lead byte with nothing after it: the text's last
// character is cut. Such a text must not be followed by a delimiter, which would become its second
// byte (a CR LF would not, but earlier versions of the program took its CR so).
bool last_character_cut(std::string_view text);

// One line of a text whose lines end with CR LF, found by character stepping as split_by finds them
// (a lone CR or LF is part of a line; a CR LF after a lead byte ends the line all the same). Offsets
// are 0-based byte offsets into the text.
struct LineSpan {
    std::size_t begin = 0;  // first byte of the line
    std::size_t length = 0; // bytes of the line, without its CR LF
    bool ended = false;     // followed by CR LF

    // The offset just past the line's CR LF: where the next line begins.
    std::size_t stop() const { return begin + length + (ended ? 2 : 0); }
};
// A part of a text: its first byte's 0-based offset and its length in bytes.
struct TextSpan {
    std::size_t begin = 0;
    std::size_t length = 0;
};

// The lines of `text`, as split_by(text, "\r\n") cuts them: a final CR LF ends the last line and
// starts no empty one; an empty text has no lines.
std::vector<LineSpan> split_lines(std::string_view text);
// The line that begins at byte offset `begin`, which must begin a character: for walking the lines
// of a long text without holding them all.
LineSpan line_from(std::string_view text, std::size_t begin);

// Byte offset of the first `c` (a byte below 0x80) at or after `from` that begins a character, or
// npos; `from` must begin a character. Found with memchr: a byte below 0x80 ends whatever character
// it belongs to, so only the run of bytes of 0x80 and above right before a hit decides whether the
// hit is a second byte; the CR of a CR LF never is.
std::size_t find_character(std::string_view text, char c, std::size_t from = 0);
// True when byte `at` of `text` begins a character, stepping from `from` (which begins one): a CR LF
// always does; otherwise only the run of bytes of 0x80 and above right before it decides, since they
// pair up from their first.
bool begins_character(std::string_view text, std::size_t at, std::size_t from = 0);

// Byte offset of the first byte of 0x80 or above at or after `from` and before `limit`, or the
// smaller of `limit` and the size of the text: the end of a run of ASCII, in which every byte begins
// a character. Eight bytes are looked at a time, since data files are mostly ASCII and a history can
// run to megabytes.
std::size_t next_lead_byte(std::string_view text, std::size_t from, std::size_t limit = std::string_view::npos);

// Byte offset of the first byte of `text` that is one of `bytes`, or npos. One pass over the text
// (the standard find_first_of looks through the set anew for every byte of the text).
std::size_t find_any_byte(std::string_view text, std::string_view bytes);
// Byte offset of the last `c` in `text`, or npos: as rfind, eight bytes at a time (the standard rfind
// of a byte looks at one at a time).
std::size_t find_last_byte(std::string_view text, char c);
// True when `text` holds one of `bytes`.
inline bool holds_any_byte(std::string_view text, std::string_view bytes) {
    return find_any_byte(text, bytes) != std::string_view::npos;
}

// Bytes 1 to 32: blanks and control characters, as the program has always trimmed them. Byte 0 is
// not a blank: inside a Text it is an ordinary byte.
constexpr bool is_blank_byte(char c) {
    return static_cast<unsigned char>(c) - 1U < 32U;
}

// Trims bytes 1 to 32 (blanks and control characters) from the ends.
std::string_view trim_blanks(std::string_view text);
std::string_view trim_leading_blanks(std::string_view text);

} // namespace lorvane
