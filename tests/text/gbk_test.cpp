/*
 * Tests the conversions between UTF-8 and GBK, the UTF-8 check and the UTF-16 decoder. Each has a
 * table of rows, compared as hex so that a failure shows every byte. Random bytes and bytes drawn
 * from tables of edge values are also checked, either against the system's own decoder or by a
 * round trip. In the round trip, GBK read as UTF-8 must be valid, and converting it back and forth
 * again gives the same text with each replacement character turned into one "?". A batch
 * conversion must equal converting each text alone, and threads converting at once must agree with
 * one another.
 */
#include "text/gbk.h"
#include "text/hex_print.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <cerrno>
#include <random>
#include <thread>

namespace lorvane {
namespace {

using test::hex;

// gbk_to_utf8 writes these three bytes for what it cannot read; several expected rows and the
// round trip below are built from them.
constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD

// One input and the bytes expected from it, used by both directions.
struct Row {
    std::string from;
    std::string expected;
};
// gtest calls this to name a failing parameter; only the input is printed, as hex, since raw GBK
// or broken UTF-8 would not print readably.
void PrintTo(const Row& r, std::ostream* os) {
    *os << testing::PrintToString(hex(r.from));
}

class Utf8ToGbk : public testing::TestWithParam<Row> {};

TEST_P(Utf8ToGbk, convertsAndMarksWhatGbkCannotHoldWithAQuestionMark) {
    EXPECT_EQ(hex(utf8_to_gbk(GetParam().from)), hex(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, Utf8ToGbk,
                         testing::Values(Row{"", ""}, Row{"abc", "abc"}, Row{"中文", "\xD6\xD0\xCE\xC4"},
                                         Row{"€", "\x80"}, Row{"　～", "\xA1\xA1\xA1\xAB"},
                                         Row{"x😀y", "x?y"}, // not in GBK: one "?"
                                         // The tag characters U+E0000..U+E007F too, which the
                                         // system's converter would drop without a word.
                                         Row{"a\xF3\xA0\x80\x81"
                                             "b\xF3\xA0\x81\xBF\xF3\xA0\x80\x80",
                                             "a?b??"},
                                         Row{"\xF3\xA0\x82\x80", "?"}, // U+E0080, just past them
                                         // The private use area, which code page 936 gives the
                                         // user-defined GBK pairs of one machine: not text.
                                         Row{"\xEE\x80\x80\xEF\xA3\xBF", "??"},
                                         Row{"a\xFF"
                                             "b",
                                             "a?b"},            // not UTF-8: one "?" a byte
                                         Row{"\xE4\xB8", "??"}, // cut at the end
                                         Row{"\xE4\xB8"
                                             "a",
                                             "??a"},                      // cut in the middle
                                         Row{"\xC0\x80", "??"},           // overlong
                                         Row{"\xED\xA0\x80", "???"},      // surrogate
                                         Row{"\xF4\x90\x80\x80", "????"}, // above U+10FFFF
                                         Row{std::string("a\0b", 3), std::string("a\0b", 3)}));

class GbkToUtf8 : public testing::TestWithParam<Row> {};

TEST_P(GbkToUtf8, convertsAndMarksInvalidBytesWithTheReplacementCharacter) {
    EXPECT_EQ(hex(gbk_to_utf8(GetParam().from)), hex(GetParam().expected));
}

// "\x81 x" gives one replacement and then " x", so a lead byte without a valid second byte does
// not swallow the byte after it. "\xAA\xA1b" is a well-formed pair with no mapping, so both bytes
// become a single replacement and "b" follows.
INSTANTIATE_TEST_SUITE_P(Rows, GbkToUtf8,
                         testing::Values(Row{"", ""}, Row{"abc", "abc"}, Row{"\xD6\xD0\xCE\xC4", "中文"},
                                         Row{"\x80", "€"}, Row{"\x81[\x81]", "乕乚"},
                                         Row{"\xFF", std::string(replacement)},
                                         Row{"a\x81", "a" + std::string(replacement)},   // lead byte at the end
                                         Row{"\x81 x", std::string(replacement) + " x"}, // no valid second byte
                                         Row{"\xAA\xA1"
                                             "b",
                                             std::string(replacement) + "b"}, // unmapped pair: one character
                                         Row{std::string("a\0b", 3), std::string("a\0b", 3)}));

// Independent of the code under test: the system's own decoder accepts the text as UTF-8.
#ifdef _WIN32
bool is_valid_utf8(const std::string& s) {
    // With MB_ERR_INVALID_CHARS the call returns 0 on any ill-formed input, so a count above 0
    // means valid. A zero-length call also returns 0, so the empty text is accepted on its own.
    return s.empty() ||
           MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0) > 0;
}
#else
// iconv returns -1 on an invalid or cut sequence. The output buffer holds four bytes per input
// byte plus four, so it cannot run out, and a failure can only come from the input.
bool is_valid_utf8(const std::string& s) {
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    char* in = const_cast<char*>(s.data());
    std::size_t in_left = s.size();
    std::string out(4 * s.size() + 4, '\0');
    char* dst = out.data();
    std::size_t dst_left = out.size();
    const bool ok = iconv(cd, &in, &in_left, &dst, &dst_left) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    return ok;
}
#endif

// A fixed seed gives the same bytes on every run of one build, so a failing case can be repeated.
std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(byte(gen));
    }
    return s;
}

// Four seeds of 64 KiB each, read both as GBK and as UTF-8.
TEST(GbkConversion, arbitraryBytesEndAndGiveValidOutput) {
    constexpr std::size_t size = 1 << 16;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const std::string bytes = random_bytes(size, seed);
        const std::string utf8 = gbk_to_utf8(bytes);
        EXPECT_TRUE(is_valid_utf8(utf8));
        const Text back = utf8_to_gbk(utf8);
        // Only the replacement characters fail to come back, each as one "?".
        std::string expected = utf8;
        for (std::size_t at = expected.find(replacement); at != std::string::npos;
             at = expected.find(replacement, at)) {
            expected.replace(at, replacement.size(), "?");
        }
        // The check goes through gbk_to_utf8 once more because `back` need not equal the random
        // bytes: an unmapped or invalid pair comes back as "?", not as its own bytes.
        EXPECT_EQ(hex(gbk_to_utf8(back)), hex(expected));
        // When random bytes are read as UTF-8, every byte yields output, and the result never
        // grows: each ill-formed byte gives one "?", and a character of two to four bytes gives at
        // most two GBK bytes.
        const Text gbk_of_random = utf8_to_gbk(bytes);
        EXPECT_FALSE(gbk_of_random.empty());
        EXPECT_LE(gbk_of_random.size(), bytes.size());
    }
}

// Many texts converted in one run give what each gives alone: also where a text ends in a cut
// sequence or a tag character the next text would complete, and when random bytes are cut anywhere.
TEST(GbkConversion, eachOfManyTextsAsAlone) {
    // The empty texts at both ends, the cut sequences and the text that begins with a lone
    // continuation byte test that nothing carries over from one text into the next.
    const std::vector<std::string> fixed{"",         "abc",    "中文",  "\xE4\xB8",         "\xAD线路", "\xF3\xA0\x80",
                                         "\x81\xBF", "😀 名称", "  空 ", "\xF3\xA0\x80\x81", "€",        ""};
    // A short list goes through the converter in one run, a long one in two halves at once.
    for (const std::size_t random_length : {std::size_t{1} << 14, std::size_t{1} << 19}) {
        std::vector<std::string> texts = fixed;
        const std::string bytes = random_bytes(random_length, 7);
        // Piece lengths run 1, 2, …, 23, 1, 2, …, since n % 23 + 1 turns 23 back into 1. Cuts
        // therefore land at every offset inside characters.
        for (std::size_t at = 0, n = 1; at < bytes.size(); at += n, n = n % 23 + 1) {
            texts.push_back(bytes.substr(at, n));
        }
        // Only the first pass leaves out this last text, by ending the views one early.
        texts.push_back(std::string("with\0zero", 9)); // converted alone, with all the others
        for (const bool with_zero : {false, true}) {
            std::vector<std::string_view> views(texts.begin(), texts.end() - (with_zero ? 0 : 1));
            const TextList each = utf8_to_gbk_each(views);
            ASSERT_EQ(each.size(), views.size());
            for (std::size_t i = 0; i < views.size(); ++i) {
                // Each result from the batch must equal a lone conversion of the same view.
                ASSERT_EQ(hex(each[i]), hex(utf8_to_gbk(views[i])))
                    << "text " << i << ": " << testing::PrintToString(hex(std::string(views[i])));
            }
        }
    }
}

TEST(Utf8Check, acceptsWellFormedUtf8Only) {
    for (const std::string& good : {std::string(), std::string("abc"), std::string("a\0b", 3), std::string("中文€"),
                                    std::string("\xEF\xBB\xBF"), std::string("\xF4\x8F\xBF\xBF")}) {
        EXPECT_TRUE(is_utf8(good)) << testing::PrintToString(hex(good));
    }
    for (const std::string& bad : {
             std::string("\xD6\xD0\xCE\xC4"), // 中文 in GBK
             std::string("a\xE4\xB8"),        // cut at the end
             std::string("\xC0\x80"),         // overlong
             std::string("\xED\xA0\x80"),     // a surrogate
             std::string("\xF4\x90\x80\x80"), // above U+10FFFF
             std::string("\x80"),             // a lone continuation byte
         }) {
        EXPECT_FALSE(is_utf8(bad)) << testing::PrintToString(hex(bad));
    }
}

#ifndef _WIN32 // glibc is the reference here; the Linux build runs it
// Random strings of one to six bytes drawn from the table; ASSERT stops at the first disagreement
// so that a single fault does not flood the log.
TEST(Utf8Check, agreesWithGlibcOnShortSequencesOfBoundaryBytes) {
    const unsigned char boundary[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                      0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::mt19937 gen(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(boundary) - 1);
    std::uniform_int_distribution<std::size_t> length(1, 6);
    int valid_non_ascii = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string s(length(gen), '\0');
        for (char& c : s) {
            c = static_cast<char>(boundary[pick(gen)]);
        }
        ASSERT_EQ(is_utf8(s), is_valid_utf8(s)) << testing::PrintToString(hex(s));
        const bool non_ascii = std::any_of(s.begin(), s.end(), [](char c) { return (c & 0x80) != 0; });
        valid_non_ascii += is_utf8(s) && non_ascii ? 1 : 0;
    }
    // The count guards against a sample that holds only ASCII or only ill-formed bytes, where
    // agreement would prove little.
    EXPECT_GT(valid_non_ascii, 100) << "the sample must hold well-formed sequences of two to four bytes";
}
#endif

// `name` becomes the test's name through the lambda in the instantiation below; `well_formed` is
// true unless a row says otherwise.
struct Utf16Row {
    std::string name;
    std::string little_endian; // the same units are tried in the other order too
    std::string utf8;
    bool well_formed = true;
};
void PrintTo(const Utf16Row& r, std::ostream* os) {
    *os << r.name;
}

// The units of `little_endian` with their bytes swapped; a last byte left over stays last.
std::string swapped(std::string little_endian) {
    // The loop stops before a lone last byte, so "a\0b" becomes "\0a" followed by "b".
    for (std::size_t i = 0; i + 1 < little_endian.size(); i += 2) {
        std::swap(little_endian[i], little_endian[i + 1]);
    }
    return little_endian;
}

class Utf16ToUtf8 : public testing::TestWithParam<Utf16Row> {};

// Each row runs twice; the big-endian input is the same units swapped, so the expected UTF-8 and
// flag do not change.
TEST_P(Utf16ToUtf8, decodesEitherByteOrder_andMarksWhatIsNoUtf16) {
    const Utf16Row& r = GetParam();
    for (const bool big_endian : {false, true}) {
        const Utf16Decoded decoded = utf16_to_utf8(big_endian ? swapped(r.little_endian) : r.little_endian,
                                                   big_endian ? ByteOrder::big_endian : ByteOrder::little_endian);
        EXPECT_EQ(hex(decoded.utf8), hex(r.utf8)) << (big_endian ? "big-endian" : "little-endian");
        EXPECT_EQ(decoded.well_formed, r.well_formed) << (big_endian ? "big-endian" : "little-endian");
    }
}

using namespace std::string_literals;
// A std::string, so that rows can join it with "+".
const std::string fffd(replacement);

// The "s" literals keep their zero bytes, which a plain literal would end at. In
// "twoHighSurrogates", the first high surrogate has no low one after it and becomes one
// replacement, while the second pairs with the low one. In "lowSurrogateFirst", a low surrogate
// first and then a high one at the end give two replacements.
INSTANTIATE_TEST_SUITE_P(Rows, Utf16ToUtf8,
                         testing::Values(Utf16Row{"empty", "", ""}, Utf16Row{"ascii", "a\0=\0\r\0\n\0"s, "a=\r\n"},
                                         Utf16Row{"zero", "\0\0"s, "\0"s},
                                         Utf16Row{"chinese", "\x2D\x4E\x87\x65", "中文"},
                                         Utf16Row{"lastOfTheBasicPlane", "\xFF\xFF", "\xEF\xBF\xBF"},
                                         Utf16Row{"surrogatePair", "\x3D\xD8\x00\xDE"s, "😀"},
                                         Utf16Row{"highestPair", "\xFF\xDB\xFF\xDF", "\xF4\x8F\xBF\xBF"},
                                         Utf16Row{"highSurrogateAlone", "\x3D\xD8x\0"s, fffd + "x", false},
                                         Utf16Row{"highSurrogateLast", "x\0\x3D\xD8"s, "x" + fffd, false},
                                         Utf16Row{"twoHighSurrogates", "\x3D\xD8\x3D\xD8\x00\xDE"s, fffd + "😀", false},
                                         Utf16Row{"lowSurrogateFirst", "\x00\xDE\x3D\xD8"s, fffd + fffd, false},
                                         Utf16Row{"oddLastByte", "a\0b"s, "a" + fffd, false}),
                         [](const testing::TestParamInfo<Utf16Row>& info) { return info.param.name; });

// Against glibc's own decoder, over short runs of units near the surrogate ranges.
#ifndef _WIN32 // glibc is the reference here; the Linux build runs it
TEST(Utf16ToUtf8, agreesWithGlibcOnWellFormedText) {
    const char16_t boundary[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xD800,
                                 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFEFF, 0xFFFD, 0xFFFF};
    std::mt19937 gen(11);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(boundary) - 1);
    std::uniform_int_distribution<std::size_t> length(1, 5);
    int well_formed_with_pairs = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string units;
        for (std::size_t n = length(gen); n > 0; --n) {
            const char16_t u = boundary[pick(gen)];
            // Low byte first, so 0xD83D is stored as 3D D8.
            units += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        }
        const Utf16Decoded decoded = utf16_to_utf8(units, ByteOrder::little_endian);
        iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
        char* in = units.data();
        std::size_t in_left = units.size();
        // Twice the input bytes: a two-byte unit gives at most three UTF-8 bytes and a four-byte
        // pair gives four, so the buffer cannot run out.
        std::string out(units.size() * 2, '\0');
        char* dst = out.data();
        std::size_t dst_left = out.size();
        const bool glibc_ok = iconv(cd, &in, &in_left, &dst, &dst_left) != static_cast<std::size_t>(-1);
        iconv_close(cd);
        // glibc's failure must match the decoder's `well_formed` flag; the output is compared only
        // when both accept the input.
        ASSERT_EQ(decoded.well_formed, glibc_ok) << testing::PrintToString(hex(units));
        if (glibc_ok) {
            // Keeps only the bytes iconv wrote.
            out.resize(out.size() - dst_left);
            ASSERT_EQ(hex(decoded.utf8), hex(out));
            // Counts outputs that hold a four-byte sequence led by F0, which here only a surrogate
            // pair produces.
            well_formed_with_pairs += decoded.utf8.find('\xF0') != std::string::npos ? 1 : 0;
        }
    }
    EXPECT_GT(well_formed_with_pairs, 100) << "the sample must hold surrogate pairs";
}
#endif

// 200,000 copies of a 20-byte line make 4,000,000 bytes, all of them in GBK, which must come back
// unchanged.
TEST(GbkConversion, largeTextRoundTrips) {
    std::string utf8;
    for (int i = 0; i < 200'000; ++i) {
        utf8.append("历史记录 abc €");
    }
    EXPECT_EQ(gbk_to_utf8(utf8_to_gbk(utf8)), utf8);
}

// Each thread uses its own text and writes only its own counter, read after join, so no lock is
// needed.
TEST(GbkConversion, threadsConvertIndependently) {
    constexpr int thread_count = 4;
    constexpr int rounds = 2000;
    std::vector<std::thread> threads;
    std::vector<int> failures(thread_count, 0);
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([t, &failures] {
            // The trailing "\xFF" is ill-formed, so every round also takes the path that marks
            // bytes with "?".
            const std::string utf8 = "可选组合链接" + std::to_string(t) + "\xFF";
            const Text expected = utf8_to_gbk(utf8);
            for (int i = 0; i < rounds; ++i) {
                if (utf8_to_gbk(utf8) != expected || gbk_to_utf8(expected) != gbk_to_utf8(utf8_to_gbk(utf8))) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Comparing whole vectors shows which thread failed, and how often.
    EXPECT_EQ(failures, std::vector<int>(thread_count, 0));
}

} // namespace
} // namespace lorvane
