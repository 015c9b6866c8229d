// The text helpers against plain byte-by-byte versions of the same rules, on the same input:
// position_of (both cases), take_left, take_mid, replace_all, split_by, split_lines, trim_blanks,
// last_character_cut, and parse_integer over format_integer.

#include "fuzz_support.h"

#include "text/text.h"

#include <cstring>
#include <limits>

namespace lorvane::fuzz {
namespace {

constexpr std::size_t max_part = 8;
constexpr std::size_t max_text = 2048;
constexpr Position position_slack = 4; // starts a little before and beyond the text, too

using ref::matches;

// Positions are 1-based, and a start of 1 or less searches from the first byte. A start past the
// end gives -1 even for an empty part, and an empty part otherwise gives 1 rather than the start.
// Example: "abc", part "c", start 2 searches from index 1, finds index 2 and returns 3.
Position position_ref(std::string_view text, std::string_view part, Position start, bool ignore_case) {
    const std::size_t from = start <= 1 ? 0 : static_cast<std::size_t>(start - 1);
    if (from >= text.size()) {
        return -1;
    }
    if (part.empty()) {
        return 1;
    }
    const std::size_t at = ref::find_case(text, part, from, ignore_case);
    return at == std::string_view::npos ? -1 : static_cast<Position>(at) + 1;
}

// Copies bytes start to start+count-1, counted from 1, and stops at the end of the text. A count
// of zero or less, or a start below 1, gives empty text. Example: "hello", start 2, count 3 gives
// "ell".
Text take_mid_ref(std::string_view text, Position start, Position count) {
    Text out;
    for (Position i = start; i < start + count && count > 0 && start >= 1; ++i) {
        if (i > static_cast<Position>(text.size())) {
            break;
        }
        out.push_back(text[static_cast<std::size_t>(i - 1)]);
    }
    return out;
}

// Walks the text once: at each character start either a match (replaced, then the walk goes on
// after it) or the character copied.
Text replace_ref(std::string_view text, std::string_view old_part, std::string_view new_part) {
    // An empty old part must return early, since a match of it would advance i by zero and the
    // walk would never end.
    if (text.empty() || old_part.empty()) {
        return Text(text);
    }
    Text out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Because i only moves by whole characters, a match can begin only where a character
        // begins, never inside a two-byte one.
        if (matches(text, i, old_part, false)) {
            out.append(new_part);
            i += old_part.size();
        } else {
            const std::size_t step = ref::step(text, i);
            out.append(text.substr(i, step));
            i += step;
        }
    }
    return out;
}

// Empty text gives no pieces, and an empty delimiter gives the whole text as one piece. Adjacent
// delimiters keep the empty piece between them, but an empty last piece is dropped: "a,,b," split
// by "," gives "a", "", "b".
TextList split_ref(std::string_view text, std::string_view delimiter) {
    TextList pieces;
    if (text.empty()) {
        return pieces;
    }
    if (delimiter.empty()) {
        return {Text(text)};
    }
    Text piece;
    std::size_t i = 0;
    while (i < text.size()) {
        if (matches(text, i, delimiter, false)) {
            pieces.push_back(piece);
            piece.clear();
            i += delimiter.size();
        } else {
            const std::size_t step = ref::step(text, i);
            piece.append(text.substr(i, step));
            i += step;
        }
    }
    if (!piece.empty()) {
        pieces.push_back(piece);
    }
    return pieces;
}

void check(std::string_view text, std::string_view part, std::string_view other, Position start, Position count,
           bool ignore_case) {
    FUZZ_CHECK(position_of(text, part, start, ignore_case) == position_ref(text, part, start, ignore_case));
    FUZZ_CHECK(take_mid(text, start, count) == take_mid_ref(text, start, count));
    // take_left is checked as take_mid from position 1.
    FUZZ_CHECK(take_left(text, count) == take_mid_ref(text, 1, count));
    FUZZ_CHECK(byte_length(text) == static_cast<Position>(text.size()));
    FUZZ_CHECK(replace_all(text, part, other) == replace_ref(text, part, other));
    FUZZ_CHECK(split_by(text, part) == split_ref(text, part));
    FUZZ_CHECK(last_character_cut(text) == ref::last_cut(text));
    FUZZ_CHECK(trim_blanks(text) == ref::trim(text));

    // Lines must match a CR LF split, so text ending in CR LF has no empty last line.
    const TextList pieces = split_ref(text, "\r\n");
    const std::vector<LineSpan> lines = split_lines(text);
    FUZZ_CHECK(lines.size() == pieces.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(text.substr(lines[i].begin, lines[i].length) == pieces[i]);
        // A line counts as ended exactly when bytes follow it, which holds when its CR LF is
        // present and is false for a last line without one.
        FUZZ_CHECK(lines[i].ended == (lines[i].begin + lines[i].length < text.size()));
    }
}

} // namespace
} // namespace lorvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lorvane;
    fuzz::Input in(data, size);
    const std::uint8_t flags = in.byte();
    const std::string part = in.text(fuzz::max_part);
    const std::string other = in.text(fuzz::max_part);
    const auto start =
        static_cast<Position>(in.number(fuzz::max_text + 2 * fuzz::position_slack)) - fuzz::position_slack;
    // Shifted down by the slack so that zero and negative counts are tried too.
    const auto count = static_cast<Position>(in.number(fuzz::max_text)) - fuzz::position_slack;
    std::int64_t number = 0;
    const std::string number_bytes = in.take(sizeof number);
    // Only the bytes actually taken are copied; any the input no longer holds leave their bytes of
    // number at zero.
    std::memcpy(&number, number_bytes.data(), number_bytes.size());
    const std::string text = in.rest();

    // Bit 0 of the flags chooses case-insensitive search.
    fuzz::check(text, part, other, start, count, (flags & 1) != 0);
    // Extreme positions must not overflow.
    FUZZ_CHECK(take_mid(text, std::numeric_limits<Position>::max(), 1).empty());
    // start + count here would overflow if added directly, yet the whole text must come back.
    FUZZ_CHECK(take_mid(text, 1, std::numeric_limits<Position>::max()) == text);
    FUZZ_CHECK(position_of(text, part, std::numeric_limits<Position>::max()) == -1);
    // Every 64-bit value, the minimum and maximum included, must survive formatting and parsing
    // unchanged.
    FUZZ_CHECK(parse_integer(format_integer(number)) == number);
    return 0;
}
