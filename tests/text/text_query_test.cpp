// The search typed into the history window's field, over GBK texts: words, ASCII case, Chinese as
// typed, and no match inside a two-byte character.

#include "text/hex_print.h"
#include "text/text_query.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

using test::hex;

struct QueryRow {
    std::string typed;              // UTF-8, converted to GBK as the field hands it over
    std::vector<std::string> texts; // UTF-8 too; both raw GBK bytes when `raw`
    bool expected;
    bool raw = false;
};
void PrintTo(const QueryRow& r, std::ostream* os) {
    *os << "typed=\"" << r.typed << "\" texts=";
    for (const std::string& text : r.texts) {
        *os << testing::PrintToString(hex(r.raw ? text : gbk(text))) << ' ';
    }
}

class QueryMatches : public testing::TestWithParam<QueryRow> {};

TEST_P(QueryMatches, everyWordInOneOfTheTexts) {
    const QueryRow& r = GetParam();
    std::vector<Text> texts;
    for (const std::string& text : r.texts) {
        texts.push_back(r.raw ? text : gbk(text));
    }
    texts.resize(3);
    EXPECT_EQ(TextQuery(r.raw ? r.typed : gbk(r.typed)).matches({texts[0], texts[1], texts[2]}), r.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QueryMatches,
    testing::Values(
        // Chinese as typed, anywhere in any of the texts.
        QueryRow{"余年", {"2020年6月17日9时", "庆余年 第12集 | 腾讯视频", "https://v.qq.com/x/a.html"}, true},
        QueryRow{"6月17日", {"2020年6月17日9时", "庆余年", "https://v.qq.com/"}, true},
        QueryRow{"繁花", {"2020年6月17日9时", "庆余年", "https://v.qq.com/"}, false},
        // ASCII letters without regard to case, on either side.
        QueryRow{"V.QQ", {"2020年", "标题", "https://v.qq.com/x"}, true},
        QueryRow{"tv", {"2020年", "芒果TV", ""}, true},
        QueryRow{"Hd]", {"", "[HD] 片名", ""}, true},
        QueryRow{"qqq", {"", "qq", "q"}, false},
        // Several words: each in some text, in any order; one missing word fails the row.
        QueryRow{"腾讯 12集", {"2020年", "庆余年 第12集 | 腾讯视频", "https://v.qq.com/"}, true},
        QueryRow{"2020 qq.com 庆余", {"2020年", "庆余年", "https://v.qq.com/"}, true},
        QueryRow{"腾讯 优酷", {"2020年", "庆余年 | 腾讯视频", "https://v.qq.com/"}, false},
        QueryRow{"  余年\t  ", {"", "庆余年", ""}, true},
        QueryRow{"庆余年　腾讯", {"", "庆余年 | 腾讯视频", ""}, true}, // a full-width blank separates too
        // No words: every row.
        QueryRow{"", {"", "", ""}, true}, QueryRow{"   ", {"a", "", ""}, true},
        // Text longer than the record, and a record without texts.
        QueryRow{"庆余年第十二集", {"", "庆余年", ""}, false}, QueryRow{"a", {"", "", ""}, false}));

// GBK characters whose second byte is an ASCII character: 丄 (81 41, "A"), 乤 (81 61, "a"),
// 纜 (C0 7C, "|"); 兀 is 81 A3 and 乣 81 60.
INSTANTIATE_TEST_SUITE_P(
    SecondBytes, QueryMatches,
    testing::Values(QueryRow{"a", {"\x81\x41", "\x81\x61", "\xC0\x7C"}, false, true},
                    QueryRow{"|", {"\xC0\x7C", "", ""}, false, true},
                    QueryRow{"A", {"\x81\x61x\x81\x41" "a", "", ""}, true, true},
                    QueryRow{"a|", {"\x81\x61|", "", ""}, false, true},
                    QueryRow{"x|", {"\xC0\x7Cx|", "", ""}, true, true},
                    // A two-byte word is found only where a character begins: 81 81 41 is 乮 then "A".
                    QueryRow{"\x81\x41", {"\x81\x81\x41", "", ""}, false, true},
                    QueryRow{"\x81\x41", {"x\x81\x41", "", ""}, true, true}));

TEST(TextQuery, words_blanksSeparateThem) {
    EXPECT_TRUE(TextQuery("").empty());
    EXPECT_TRUE(TextQuery(" \t ").empty());
    EXPECT_EQ(TextQuery("a  b\tc").word_count(), 3U);
    EXPECT_EQ(TextQuery(gbk("甲　乙")).word_count(), 2U);
    // 丄 (81 41) is one character, not a blank.
    EXPECT_EQ(TextQuery("\x81\x41" "b").word_count(), 1U);
}

} // namespace
} // namespace lorvane
