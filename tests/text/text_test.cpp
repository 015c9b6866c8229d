/*
 * Tests the byte-level helpers that read GBK text as characters. A byte of 0x80 or above leads a
 * two-byte character, except right before CR LF, where it stands alone. The searches (position_of,
 * find_character, replace_all, split_by, split_lines) must never match at a second byte, while the
 * cutting helpers count plain bytes. Integer and timestamp parsing and formatting are checked by
 * rows, with local time set to UTC for the timestamp suite. Several tests compare a fast helper
 * with a plain reference, such as stepping from the start, find_first_of or rfind, over every text
 * of a small alphabet or every place of a byte.
 */
#include "text/hex_print.h"
#include "text/text.h"
#include "time_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>

namespace lorvane {
namespace {

using test::hex;

// GBK characters whose second byte is an ASCII character the helpers search for: 乕 (81 5B, "["),
// 乚 (81 5D, "]"), 丄 (81 41, "A"), 乤 (81 61, "a"). 81 3D is no GBK character, but stepping takes
// it as one, as it does every lead byte and the byte after it.
const std::string trail_bracket = "\x81[";
// Each of these ends in an ASCII byte that a search looks for, so finding it there would be a
// match inside a character.
const std::string trail_close = "\x81]";
const std::string trail_upper_a = "\x81\x41";
const std::string trail_lower_a = "\x81\x61";
const std::string trail_equals = "\x81=";

// Joining parts avoids writing "\x81" directly before a letter: in a literal such as "\x81A", the
// escape would swallow the hex digit.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) {
        out.append(p);
    }
    return out;
}

// `start` and `expected` are 1-based, and -1 means not found.
struct PositionRow {
    std::string text;
    std::string part;
    Position start;
    bool ignore_case;
    Position expected;
};
void PrintTo(const PositionRow& r, std::ostream* os) {
    *os << "text=" << testing::PrintToString(hex(r.text)) << " part=" << testing::PrintToString(hex(r.part))
        << " start=" << r.start << " ignore_case=" << r.ignore_case;
}

class PositionOf : public testing::TestWithParam<PositionRow> {};

TEST_P(PositionOf, findsFirstOccurrenceWhereACharacterBegins) {
    const PositionRow& r = GetParam();
    EXPECT_EQ(position_of(r.text, r.part, r.start, r.ignore_case), r.expected);
}

// Rows worth tracing: a start below 1 searches from the beginning ("abc", start -7, gives 3), and
// an empty part gives 1, not `start`. In 81 3D 3D, stepping takes 81 3D as one character, so "="
// is found at 3. In "v\x81\r\nj", the lead byte stands alone before CR LF, so "\r\nj" is found at
// 3; in "v\x81\rj\r\n", the lone CR is taken as a second byte, so "\rj" is not found. "@" and "`"
// differ by 0x20 like a case pair, but they are not letters, so they do not fold.
INSTANTIATE_TEST_SUITE_P(
    Rows, PositionOf,
    testing::Values(PositionRow{"abcabc", "c", 1, false, 3}, PositionRow{"abcabc", "c", 4, false, 6},
                    PositionRow{"abcabc", "bc", 3, false, 5}, PositionRow{"abc", "bc", 1, false, 2},
                    PositionRow{"abc", "c", 0, false, 3}, PositionRow{"abc", "c", -7, false, 3},
                    PositionRow{"abc", "c", 3, false, 3}, PositionRow{"abc", "a", 4, false, -1},
                    PositionRow{"abc", "abcd", 1, false, -1}, PositionRow{"", "a", 1, false, -1},
                    // An empty part: 1 while anything is left to search.
                    PositionRow{"abc", "", 1, false, 1}, PositionRow{"abc", "", 3, false, 1},
                    PositionRow{"abc", "", 4, false, -1}, PositionRow{"", "", 1, false, -1},
                    // Second bytes of two-byte characters are never a match.
                    PositionRow{cat({trail_bracket}), "[", 1, false, -1},
                    PositionRow{cat({trail_bracket, "x["}), "[", 1, false, 4},
                    PositionRow{cat({trail_equals, "="}), "=", 1, false, 3},
                    PositionRow{cat({"\xD6\xD0", trail_close, "]"}), "]", 1, false, 5},
                    PositionRow{cat({trail_bracket, trail_bracket}), "[", 1, false, -1},
                    PositionRow{cat({"x", trail_bracket}), trail_bracket, 1, false, 2},
                    // Stepping starts at `start`, even inside a character.
                    PositionRow{cat({trail_bracket}), "[", 2, false, 2},
                    // A lead byte at the very end is the last character looked at.
                    PositionRow{"ab\x81", "\x81", 1, false, 3}, PositionRow{"a\x81", "b", 1, false, -1},
                    // A line end is never part of a character: a lead byte right before CR LF stands alone.
                    PositionRow{"v\x81\r\nj", "\r\nj", 1, false, 3}, PositionRow{"v\x81\r\nj", "\r", 1, true, 3},
                    PositionRow{"\x81\x81\x81\r\n", "\r\n", 1, false, 4},
                    PositionRow{"v\x81\rj\r\n", "\rj", 1, false, -1},
                    // Case counts unless asked otherwise; only ASCII letters fold, never a second byte.
                    PositionRow{"ABC", "b", 1, false, -1}, PositionRow{"ABC", "b", 1, true, 2},
                    PositionRow{"xaBc", "AbC", 1, true, 2}, PositionRow{"[A]", "[a]", 1, true, 1},
                    PositionRow{cat({trail_lower_a}), "A", 1, true, -1},
                    PositionRow{cat({trail_upper_a}), trail_lower_a, 1, true, -1},
                    PositionRow{cat({"x", trail_upper_a, "Y"}), cat({trail_upper_a, "y"}), 1, true, 2},
                    PositionRow{"a@", "A`", 1, true, -1}));

TEST(PositionOf, megabytesOfTwoByteText_foundAtTheirCharacter) {
    constexpr int repeats = 4'000'000; // 8 MB of 中, then the part
    std::string text;
    text.reserve(2 * repeats + 4);
    for (int i = 0; i < repeats; ++i) {
        text.append("\xD6\xD0");
    }
    text.append("[x]");
    // The part begins just after the 8,000,000 bytes, at position 8,000,001.
    EXPECT_EQ(position_of(text, "[x]"), 2 * repeats + 1);
    // The part matches only at the last 中, at position 7,999,999, so a long run of pairs must not
    // lose track of where characters begin.
    EXPECT_EQ(position_of(text, "\xD6\xD0["), 2 * repeats - 1);
    EXPECT_EQ(position_of(text, "[y]"), -1);
}

// take_left counts bytes, clamps to the text's length, and gives the empty text for a count of
// zero or less.
TEST(TakeLeft, countsBytesAndClampsToTheText) {
    EXPECT_EQ(hex(take_left("abc", 2)), hex("ab"));
    EXPECT_EQ(hex(take_left("abc", 9)), hex("abc"));
    EXPECT_EQ(hex(take_left("abc", 0)), hex(""));
    EXPECT_EQ(hex(take_left("abc", -3)), hex(""));
    EXPECT_EQ(hex(take_left("\xD6\xD0x", 1)), hex("\xD6")); // may cut a character
}

// Start is 1-based: start 0 gives nothing, start 6 of six bytes gives the last byte, start 7 gives
// nothing, and a count past the end stops at the end.
TEST(TakeMid, takesCountBytesFromStartCutAtTheEnd) {
    EXPECT_EQ(hex(take_mid("abcdef", 2, 3)), hex("bcd"));
    EXPECT_EQ(hex(take_mid("abcdef", 5, 10)), hex("ef"));
    EXPECT_EQ(hex(take_mid("abcdef", 6, 1)), hex("f"));
    EXPECT_EQ(hex(take_mid("abcdef", 7, 1)), hex(""));
    EXPECT_EQ(hex(take_mid("abcdef", 0, 2)), hex(""));
    EXPECT_EQ(hex(take_mid("abcdef", 2, 0)), hex(""));
    EXPECT_EQ(hex(take_mid("\xD6\xD0\xCE\xC4", 2, 2)), hex("\xD0\xCE"));
}

// The string_view carries its length, so the zero byte is counted rather than ending the text.
TEST(ByteLength, countsATwoByteCharacterTwice) {
    EXPECT_EQ(byte_length(""), 0);
    EXPECT_EQ(byte_length("\xD6\xD0"
                          "a"),
              3);
    EXPECT_EQ(byte_length(std::string_view("a\0b", 3)), 3);
}

struct ReplaceRow {
    std::string text, old_part, new_part, expected;
};
void PrintTo(const ReplaceRow& r, std::ostream* os) {
    *os << testing::PrintToString(hex(r.text)) << " old=" << testing::PrintToString(hex(r.old_part))
        << " new=" << testing::PrintToString(hex(r.new_part));
}

class ReplaceAll : public testing::TestWithParam<ReplaceRow> {};

TEST_P(ReplaceAll, replacesLeftToRightWithoutOverlap) {
    const ReplaceRow& r = GetParam();
    EXPECT_EQ(hex(replace_all(r.text, r.old_part, r.new_part)), hex(r.expected));
}

// "aaaa" with "aa" replaced by "a" gives "aa": matches at 1 and 3, taken left to right without
// overlap. "abc" with "b" replaced by "bb" gives "abbc", so the inserted text is not searched
// again. An empty old part leaves the text unchanged, the match is case-sensitive ("Aa"), and the
// "[" after 81 is skipped.
INSTANTIATE_TEST_SUITE_P(Rows, ReplaceAll,
                         testing::Values(ReplaceRow{"aaa", "a", "b", "bbb"}, ReplaceRow{"aaaa", "aa", "a", "aa"},
                                         ReplaceRow{"aaa", "aa", "x", "xa"}, ReplaceRow{"abc", "b", "bb", "abbc"},
                                         ReplaceRow{"aXa", "a", "", "X"}, ReplaceRow{"Aa", "a", "x", "Ax"},
                                         ReplaceRow{"", "a", "b", ""}, ReplaceRow{"abc", "", "x", "abc"},
                                         ReplaceRow{"abc", "z", "x", "abc"},
                                         ReplaceRow{cat({trail_bracket, "["}), "[", "(", cat({trail_bracket, "("})},
                                         ReplaceRow{"a\r\nb\r\n", "\r\n", "|", "a|b|"}));

struct SplitRow {
    std::string text, delimiter;
    TextList expected;
};
void PrintTo(const SplitRow& r, std::ostream* os) {
    *os << testing::PrintToString(hex(r.text)) << " by " << testing::PrintToString(hex(r.delimiter));
}

class SplitBy : public testing::TestWithParam<SplitRow> {};

TEST_P(SplitBy, keepsEmptyPiecesButNoEmptyLastOne) {
    const SplitRow& r = GetParam();
    EXPECT_EQ(hex(split_by(r.text, r.delimiter)), hex(r.expected));
}

// An empty text gives no pieces, and a trailing delimiter adds no empty last piece, though "a,,"
// keeps one empty piece between the commas. An empty delimiter gives the whole text, and
// "v\x81\r\nj=2" splits at CR LF because the lead byte before it stands alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, SplitBy,
    testing::Values(SplitRow{"a,b", ",", {"a", "b"}}, SplitRow{",a", ",", {"", "a"}},
                    SplitRow{"a,,b", ",", {"a", "", "b"}}, SplitRow{"a,", ",", {"a"}}, SplitRow{"a,,", ",", {"a", ""}},
                    SplitRow{",", ",", {""}}, SplitRow{"", ",", {}}, SplitRow{"abc", "", {"abc"}},
                    SplitRow{"abc", ",", {"abc"}}, SplitRow{"x\r\n\r\ny\r\n", "\r\n", {"x", "", "y"}},
                    SplitRow{"v\x81\r\nj=2", "\r\n", {"v\x81", "j=2"}}, SplitRow{"a==b", "==", {"a", "b"}},
                    SplitRow{cat({trail_bracket, "[b"}), "[", {cat({trail_bracket}), "b"}}));

struct IntegerRow {
    std::string text;
    std::int64_t expected;
};
void PrintTo(const IntegerRow& r, std::ostream* os) {
    *os << testing::PrintToString(hex(r.text));
}

class ParseInteger : public testing::TestWithParam<IntegerRow> {};

TEST_P(ParseInteger, readsLeadingDigitsAfterNarrowingFullWidthForms) {
    EXPECT_EQ(parse_integer(GetParam().text), GetParam().expected);
}

// Leading tabs, CR, LF, VT, FF and spaces are skipped, then an optional sign must be followed at
// once by digits, so "- 5" gives 0. Full-width forms are narrowed first. "\xB0\xA3\xB1" gives 0
// because stepping takes B0 A3 as one character, and B1 is no digit. Values beyond the int64 range
// stop at its nearest limit.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseInteger,
    testing::Values(IntegerRow{"123", 123}, IntegerRow{"  -45x", -45}, IntegerRow{"+7", 7},
                    IntegerRow{"\t\r\n\v\f 9", 9}, IntegerRow{"12 34", 12}, IntegerRow{"abc", 0}, IntegerRow{"", 0},
                    IntegerRow{"-", 0}, IntegerRow{"- 5", 0}, IntegerRow{"007", 7},
                    IntegerRow{"\xA3\xB1\xA3\xB2\xA3\xB3", 123}, // １２３
                    IntegerRow{"\xA3\xAD\xA3\xB5", -5},          // －５
                    IntegerRow{"\xA3\xAB"
                               "8",
                               8}, // ＋8
                    IntegerRow{"\xA1\xA1\xA1\xA1"
                               "4\xA3\xB0",
                               40}, // ideographic spaces, 4０
                    IntegerRow{"1\xA1\xAB"
                               "2",
                               1}, // 1～2: "~" stops the digits
                    IntegerRow{"3\xA1\xEE", 3},
                    IntegerRow{"\xA1\xEF"
                               "3",
                               0}, // ☆ and ★ become "*"
                    IntegerRow{"\xA3\xA0"
                               "1",
                               0},                 // A3 A0 is outside the row
                    IntegerRow{"\xB0\xA3\xB1", 0}, // A3 B1 here is not a character: A3 is a second byte
                    IntegerRow{"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                    IntegerRow{"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
                    IntegerRow{"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
                    IntegerRow{"-99999999999999999999", std::numeric_limits<std::int64_t>::min()}));

TEST(FormatInteger, writesPlainDecimal) {
    EXPECT_EQ(format_integer(0), "0");
    EXPECT_EQ(format_integer(7), "7");
    EXPECT_EQ(format_integer(-12), "-12");
    EXPECT_EQ(format_integer(1234567), "1234567");
    // The lowest int64 has no positive counterpart, and it is still written in full.
    EXPECT_EQ(format_integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

struct TimestampRow {
    std::time_t t;
    std::string expected_utf8;
};
void PrintTo(const TimestampRow& r, std::ostream* os) {
    *os << r.t << " -> " << r.expected_utf8;
}

using test::set_time_zone;

// Local time is switched to UTC once for the suite, and the earlier TZ is put back at its end.
class FormatTimestamp : public testing::TestWithParam<TimestampRow> {
protected:
    // Local time is UTC here so that the rows do not depend on the machine.
    static void SetUpTestSuite() {
        // The pointer from getenv may not outlive a change to TZ, so its text is copied before
        // set_time_zone runs.
        const char* tz = std::getenv("TZ");
        // nullopt records that TZ was not set, so the teardown passes nullptr for that case.
        saved_tz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        set_time_zone("UTC");
    }
    static void TearDownTestSuite() { set_time_zone(saved_tz_ ? saved_tz_->c_str() : nullptr); }
    // static inline gives one copy, shared by the suite's setup and teardown, with no definition
    // outside the class.
    static inline std::optional<std::string> saved_tz_;
};

// The expected texts are written in UTF-8 and converted with gbk(), since format_timestamp returns
// GBK. Trailing zero parts are dropped, but the zeros before the last nonzero part stay, as in
// "0时0分7秒".
TEST_P(FormatTimestamp, writesTheDateAndTheTimeUpToItsLastPartThatIsNotZero) {
    EXPECT_EQ(hex(format_timestamp(GetParam().t)), hex(gbk(GetParam().expected_utf8)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FormatTimestamp,
    testing::Values(TimestampRow{1592384703, "2020年6月17日9时5分3秒"}, TimestampRow{1592384700, "2020年6月17日9时5分"},
                    TimestampRow{1592384400, "2020年6月17日9时"}, TimestampRow{1592352000, "2020年6月17日"},
                    TimestampRow{1592352007, "2020年6月17日0时0分7秒"}, TimestampRow{1609459260, "2021年1月1日0时1分"},
                    TimestampRow{946684799, "1999年12月31日23时59分59秒"}));

TEST_P(FormatTimestamp, readsBackAsTheSameMoment) {
    // Every row must also parse back to the same time_t, so the shortened forms lose nothing.
    EXPECT_EQ(parse_timestamp(format_timestamp(GetParam().t)), std::optional<std::time_t>(GetParam().t));
}

TEST(ParseTimestamp, textsOfAnotherFormAreNoMoment) {
    for (const char* utf8 :
         {"", "2020年6月", "2020年6月17日9时5分3秒x", "2020年13月1日", "2020年6月31日", "2020年6月17日24时",
          "二〇二〇年6月17日", "2020-06-17", "2020年6月17日9分", "-1年1月1日"}) {
        // Refused forms include trailing text, month 13, June 31, hour 24, Chinese numerals, the
        // ISO form, minutes without an hour and a negative year.
        EXPECT_EQ(parse_timestamp(gbk(utf8)), std::nullopt) << utf8;
    }
}

// Orders texts as their moments order them, and refuses what parse_timestamp refuses, over every
// pair of a table with unpadded figures, leap days, a time left out and texts of other forms.
TEST(TimestampOrder, ordersAsTheMomentsDo) {
    // Unpadded figures matter: "2020年6月7日…" sorts after "2020年6月17日…" as bytes ('7' is above '1'),
    // yet its moment is earlier. The table also has leap days of a leap year and of years that are
    // not leap.
    const char* const texts[]{"2020年6月17日9时5分3秒", "2020年6月17日10时0分0秒", "2020年6月7日23时59分59秒",
                              "2020年12月1日0时0分0秒", "2021年1月1日0时1分", "2020年2月29日12时0分0秒",
                              "2021年2月29日12时0分0秒", "1999年12月31日23时59分59秒", "2020年6月17日",
                              "2020年6月31日", "2020年13月1日", "2020年6月17日24时", "", "2020-06-17",
                              "2020年6月17日9时5分3秒x", "2020年6月17日9时5分4秒", "2000年2月29日", "1900年2月29日"};
    for (const char* a : texts) {
        const std::optional<std::time_t> moment_a = parse_timestamp(gbk(a));
        const std::optional<std::uint64_t> order_a = timestamp_order(gbk(a));
        // Checked before the inner loop so that *order_a is read only when it holds a value.
        ASSERT_EQ(order_a.has_value(), moment_a.has_value()) << a;
        for (const char* b : texts) {
            const std::optional<std::time_t> moment_b = parse_timestamp(gbk(b));
            // Every pair, including a text with itself, must agree on both < and ==.
            if (moment_a && moment_b) {
                const std::optional<std::uint64_t> order_b = timestamp_order(gbk(b));
                EXPECT_EQ(*order_a < *order_b, *moment_a < *moment_b) << a << " / " << b;
                EXPECT_EQ(*order_a == *order_b, *moment_a == *moment_b) << a << " / " << b;
            }
        }
    }
}

// Only bytes 1 to 32 are trimmed from each end: zero bytes, "!" and the two-byte ideographic space
// stay.
TEST(TrimBlanks, trimsBytesOneToThirtyTwoOnly) {
    EXPECT_EQ(hex(trim_blanks(" \t a b \r\n")), hex("a b"));
    EXPECT_EQ(hex(trim_blanks("\x01x\x20")), hex("x"));
    EXPECT_EQ(hex(trim_blanks("   ")), hex(""));
    EXPECT_EQ(hex(trim_blanks("!x!")), hex("!x!"));
    EXPECT_EQ(hex(trim_blanks(std::string_view("\0x\0", 3))), hex(std::string_view("\0x\0", 3)));
    EXPECT_EQ(hex(trim_blanks("\xA1\xA1x\xA1\xA1")), hex("\xA1\xA1x\xA1\xA1")); // ideographic space stays
    EXPECT_EQ(hex(trim_leading_blanks(" \x1F x ")), hex("x "));
    EXPECT_EQ(hex(trim_leading_blanks("")), hex(""));
}

// "\x81\x81" is one whole character, and "\x81\x81\x81" leaves its third lead byte alone at the
// end. In "a\x81\r\n\x81", the first lead byte stands alone before CR LF, and the last one is cut.
TEST(LastCharacterCut, isTrueOnlyForALeadByteWithNothingAfterIt) {
    EXPECT_FALSE(last_character_cut(""));
    EXPECT_FALSE(last_character_cut("ab"));
    EXPECT_TRUE(last_character_cut("a\x81"));
    EXPECT_FALSE(last_character_cut("\x81\x81"));
    EXPECT_TRUE(last_character_cut("\x81\x81\x81"));
    EXPECT_FALSE(last_character_cut("a\x81\r\n")); // the lead byte is cut, but the text ends in CR LF
    EXPECT_TRUE(last_character_cut("a\x81\r\n\x81"));
}

// Against stepping character by character from the start, over every text of up to six bytes made of
// ASCII, lead bytes, a second byte that is ASCII, and the bytes of a line end.
TEST(LastCharacterCut, agreesWithSteppingFromTheStart) {
    // Every text of up to six bytes from these six is checked: 1 + 6 + … + 6^6 = 55,987 texts, the
    // empty one included.
    const std::string alphabet{'a', '\x81', '\xFE', 'A', '\r', '\n'};
    // The reference walk: a lead byte takes the next byte with it unless CR LF follows. The walk
    // passes the end only when the last byte was a lead taken as a pair.
    const auto stepped = [](std::string_view text) {
        std::size_t i = 0;
        while (i < text.size()) {
            const bool lead = static_cast<unsigned char>(text[i]) >= 0x80;
            // i is below the size here, so i + 1 is at most the size and substr gives the empty
            // view rather than throwing.
            const bool line_end_next = text.substr(i + 1).starts_with("\r\n");
            i += lead && !line_end_next ? 2 : 1;
        }
        return i > text.size();
    };
    std::string text;
    // std::function lets the lambda call itself; pushing and popping one byte reuses a single
    // string for the whole depth-first walk.
    const std::function<void()> every = [&] {
        // ASSERT_EQ returns only from the current call, so the callers' loops go on after a
        // failure.
        ASSERT_EQ(last_character_cut(text), stepped(text)) << testing::PrintToString(hex(text));
        if (text.size() < 6) {
            for (const char c : alphabet) {
                text.push_back(c);
                every();
                text.pop_back();
            }
        }
    };
    every();
}

// Against the standard search, for texts shorter and longer than a word, with the asked bytes at every
// place, bytes of 0x80 and above beside them, and sets of control bytes and of others.
TEST(FindAnyByte, agreesWithFindFirstOf) {
    // Sets with zero bytes are given lengths so that the views keep those zeros.
    const std::string_view sets[]{{"\r\n\0\x1A", 4}, "\r\n", "/?#:", ",=|\t", "=", {"\0", 1}, "\x81\x1F"};
    // The literal is split before "def" because "\xFE" followed by "def" would be read as one
    // longer escape.
    const std::string base = "https://jx.example/\x81\xA1?url=abc\xFE\xFE" "def";
    for (const std::string_view set : sets) {
        // Every prefix of `base` is searched, the empty one included, and then each of its bytes
        // is replaced in turn by each of eight bytes.
        for (std::size_t length = 0; length <= base.size(); ++length) {
            const std::string_view plain = std::string_view(base).substr(0, length);
            SCOPED_TRACE(testing::PrintToString(hex(std::string(set))));
            EXPECT_EQ(find_any_byte(plain, set), plain.find_first_of(set)) << testing::PrintToString(hex(std::string(plain)));
            for (std::size_t at = 0; at < length; ++at) {
                for (const char c : {'\r', '\n', '\0', '\x1A', '\x1F', '\t', ':', '\x81'}) {
                    std::string text(plain);
                    text[at] = c;
                    EXPECT_EQ(find_any_byte(text, set), std::string_view(text).find_first_of(set))
                        << testing::PrintToString(hex(text));
                }
            }
        }
    }
}

// Against the standard search from the end, for texts shorter and longer than a word with the byte
// at every place, once or twice, beside bytes that differ from it in one bit or in the high bit.
TEST(FindLastByte, agreesWithRfind) {
    const std::string base = "https://jx.example/\x81\xA1?url=abc\xFE\xFE" "def|ghi";
    // 0xFC differs from the 0xFE bytes in `base` in one bit, and "|" (0x7C) differs from 0xFC only
    // in the high bit.
    for (const char c : {'|', '\0', '\x81', '\xFC'}) {
        for (std::size_t length = 0; length <= base.size(); ++length) {
            const std::string_view plain = std::string_view(base).substr(0, length);
            SCOPED_TRACE(testing::PrintToString(hex(std::string(1, c))));
            EXPECT_EQ(find_last_byte(plain, c), plain.rfind(c)) << testing::PrintToString(hex(std::string(plain)));
            for (std::size_t at = 0; at < length; ++at) {
                std::string once(plain);
                once[at] = c;
                EXPECT_EQ(find_last_byte(once, c), std::string_view(once).rfind(c)) << testing::PrintToString(hex(once));
                // A second copy at each earlier place, so the later one must be reported.
                for (std::size_t before = 0; before < at; ++before) {
                    std::string twice = once;
                    twice[before] = c;
                    EXPECT_EQ(find_last_byte(twice, c), std::string_view(twice).rfind(c))
                        << testing::PrintToString(hex(twice));
                }
            }
        }
    }
}

// Lone LF and lone CR do not split ("a\nb\rc" is one line). The pieces must equal split_by at CR
// LF, and "ended" is true for every line but the last, and for the last only when the text ends in
// CR LF. For example, "a\r\n" gives one line "a" that is ended, since split_by drops the empty
// last piece.
TEST(SplitLines, cutsAsSplitByDoesAndMarksEndedLines) {
    for (const std::string& text :
         {std::string("a\r\nb"), std::string("a\r\n"), std::string(""), std::string("a\nb\rc"), std::string("\r\n\r\n"),
          std::string("\r\nx"), std::string("k=\xD6\xD0\r\n[s]\r\n"), std::string("k=v\x81\r\nj=2\r\n"),
          std::string("\x81\r\n\x81\x81\r\n\x81\rx")}) {
        SCOPED_TRACE(testing::PrintToString(hex(text)));
        const std::vector<LineSpan> lines = split_lines(text);
        TextList pieces;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            pieces.push_back(text.substr(lines[i].begin, lines[i].length));
            const bool last = i + 1 == lines.size();
            EXPECT_EQ(lines[i].ended, !last || text.ends_with("\r\n"));
        }
        EXPECT_EQ(hex(pieces), hex(split_by(text, "\r\n")));
    }
}

TEST(FindCharacter, findsTheFirstByteThatBeginsACharacter) {
    constexpr std::size_t none = std::string_view::npos;
    struct Row {
        std::string text;
        std::size_t from;
        std::size_t expected;
    };
    // "from" and the result are 0-based, with npos for none. "x\x81\x81\x81=\x81\x81=" gives 7: x,
    // then 81 81, then 81 3D as one character, then 81 81, and "=" at 7. From 2 in
    // "\x81\x81\x81=x=", stepping starts at the third 81, takes 81 3D, passes x and finds "=" at
    // 5.
    for (const Row& r : {Row{"a=b", 0, 1}, Row{"\x81=b=", 0, 3}, Row{"\x81\x81=", 0, 2}, Row{"\x81\x81\x81==", 0, 4},
                         Row{"x\x81\x81\x81=\x81\x81=", 0, 7}, Row{"\x81=", 0, none}, Row{"", 0, none},
                         Row{"a=b=", 2, 3}, Row{"\x81\x81\x81=x=", 2, 5}}) {
        EXPECT_EQ(find_character(r.text, '=', r.from), r.expected) << testing::PrintToString(hex(r.text)) << " from " << r.from;
        // The same answer as stepping character by character.
        const Position stepped = position_of(r.text, "=", static_cast<Position>(r.from) + 1);
        if (r.from == 0) {
            EXPECT_EQ(r.expected, stepped == -1 ? none : static_cast<std::size_t>(stepped - 1)) << testing::PrintToString(hex(r.text));
        }
    }
}

// A character cut by another program right before a line end: the lead byte stands alone and the
// line ends there, so the next line stays a line of its own. A lone CR is still taken along.
TEST(SplitLines, leadByteBeforeCrLf_standsAlone_andTheLineEnds) {
    const std::string text = "k=v\x81\r\nj=2\r\n\x81\rx\r\nb";
    const auto lines = split_lines(text);
    // "\x81\rx" is one line because the lead byte takes the lone CR as its second byte, and x
    // follows; the CR LF after x ends that line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(hex(text.substr(lines[0].begin, lines[0].length)), hex("k=v\x81"));
    EXPECT_TRUE(lines[0].ended);
    EXPECT_EQ(hex(text.substr(lines[1].begin, lines[1].length)), hex("j=2"));
    EXPECT_EQ(hex(text.substr(lines[2].begin, lines[2].length)), hex("\x81\rx"));
    EXPECT_EQ(hex(text.substr(lines[3].begin, lines[3].length)), hex("b"));
    EXPECT_FALSE(lines[3].ended);
    // 6 is the offset of "j", just past the CR LF that ends the first line.
    EXPECT_EQ(line_from(text, 0).stop(), 6u);
}

TEST(FindCharacter, carriageReturnOfALineEndAlwaysBeginsACharacter) {
    constexpr std::size_t none = std::string_view::npos;
    struct Row {
        std::string text;
        std::size_t expected;
    };
    // "\x81\r" gives none, since a CR without an LF after it is taken as a second byte. In
    // "\x81\r\x81\r\n", 81 0D form one character, and the second 81 stands alone before CR LF, so
    // the CR is found at 3.
    for (const Row& r : {Row{"\x81\r\n", 1}, Row{"\x81\x81\r\n", 2}, Row{"\x81\x81\x81\r\n", 3}, Row{"\x81\r", none},
                         Row{"\x81\rx\r\n", 3}, Row{"\x81\r\x81\r\n", 3}}) {
        EXPECT_EQ(find_character(r.text, '\r'), r.expected) << testing::PrintToString(hex(r.text));
        // position_of is 1-based, so a found index is shifted by one.
        EXPECT_EQ(r.expected == none ? -1 : static_cast<Position>(r.expected) + 1, position_of(r.text, "\r"))
            << testing::PrintToString(hex(r.text));
    }
    EXPECT_TRUE(begins_character("\x81\r\n", 1));
    EXPECT_FALSE(begins_character("\x81\rx", 1));
    EXPECT_TRUE(begins_character("\x81\r\n", 2)); // the LF follows a byte below 0x80
}

} // namespace
} // namespace lorvane
