/*
 * Checks list_section_keys_in and list_section_keys. The first cuts the keys of one section out of
 * raw data-file text, given the section's whole header line. The second does the same on the data
 * file, read again at each call. The row table fixes the line rules: only CR LF ends a line, and a
 * lead byte before CR LF does not take it. A header must start its line after optional blanks, and
 * the first matching header line counts. Each later line, up to the next header, gives one key:
 * its bytes before the first '=' that is not the second byte of a character, or nothing when there
 * is no '='. Further tests keep the header within one line, list every key of a 15 MiB section,
 * and end the file text at a zero byte.
 */
#include "store/data_folder.h"
#include "store/section_keys.h"
#include "text/gbk.h"
#include "text/hex_print.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

using test::hex;
using namespace std::string_literals;

// One table row: name becomes the test's name, text is the raw file text, and keys are the
// expected keys of "[h]" in file order, with empty keys and duplicates kept.
struct ListingRow {
    std::string name;
    std::string text;
    TextList keys;
};
// Prints a row by its name and its text through hex, so rows holding control or lead bytes stay
// readable in failure output.
void PrintTo(const ListingRow& r, std::ostream* os) {
    *os << r.name << ": " << testing::PrintToString(hex(r.text));
}

class ListSectionKeys : public testing::TestWithParam<ListingRow> {};

TEST_P(ListSectionKeys, cutsTheKeysOfTheSectionOutOfTheRawText) {
    // The header is passed as the whole header text with its brackets, not as a bare section name;
    // both sides go through hex so a mismatch shows bytes.
    EXPECT_EQ(hex(list_section_keys_in(GetParam().text, "[h]")), hex(GetParam().keys));
}

// Header "[h]" throughout; "[t]" is another section. 乕 (81 5B) ends in "[".
INSTANTIATE_TEST_SUITE_P(
    Rows, ListSectionKeys,
    testing::Values(ListingRow{"twoEntriesThenAnotherSection", "[h]\r\na=1\r\nb=2\r\n[t]\r\nc=3\r\n", {"a", "b"}},
                    ListingRow{"lastSectionEndingWithCrLf", "[t]\r\nc=3\r\n[h]\r\na=1\r\nb=2\r\n", {"a", "b"}},
                    ListingRow{"noFinalCrLf", "[h]\r\na=1\r\nb=2", {"a", "b"}},
                    ListingRow{"blankLinesGiveEmptyKeys", "[h]\r\na=1\r\n\r\nb=2\r\n\r\n[t]\r\n", {"a", "", "b", ""}},
                    ListingRow{"blankLineAtTheEndOfTheText", "[h]\r\na=1\r\n\r\n", {"a", ""}},
                    ListingRow{"bracketInAValueCutsNothing", "[h]\r\na=x[y]\r\nb=2\r\n", {"a", "b"}},
                    ListingRow{"bracketInAKeyCutsNothing", "[h]\r\nk[1]=v\r\nb=2\r\n", {"k[1]", "b"}},
                    ListingRow{"bracketAsSecondByte", "[h]\r\n\x81[=\x81[\r\nb=2\r\n", {"\x81[", "b"}},
                    ListingRow{"headerInsideAnEarlierValue", "[t]\r\nx=[h]\r\n[h]\r\nk=v\r\n", {"k"}},
                    ListingRow{"headerOnlyInsideAValue", "[t]\r\nx=[h]\r\ny=1\r\n", {}},
                    ListingRow{"headerNotAtTheStartOfALine", "x[h]\r\nk=v\r\n", {}},
                    // A lead byte right before CR LF (a character another program cut) ends its line all the same.
                    ListingRow{"headerAfterALeadByteBeforeTheLineEnd", "[t]\r\nk=\x81\r\n[h]\r\nk=v\r\n", {"k"}},
                    ListingRow{"lineAfterALeadByteBeforeTheLineEnd", "[h]\r\ni=v\x81\r\nj=2\r\n", {"i", "j"}},
                    ListingRow{"keyEndingInALeadByteBeforeTheLineEnd", "[h]\r\nk\x81\r\nj=2\r\n", {"", "j"}},
                    ListingRow{"headerEndingInALeadByteBeforeTheLineEnd", "[h]\x81\r\nk=v\r\n", {"k"}},
                    ListingRow{"leadByteBeforeALoneCrTakesIt", "[h]\r\ni=\x81\r=j\r\nk=v\r\n", {"i", "k"}},
                    // Blanks before a header line do not keep it from being one, as for Windows.
                    ListingRow{"indentedHeader", "  [h]\r\nk=v\r\n", {"k"}},
                    ListingRow{"headerIndentedByTabAndControlBytes", "\t\x01 [h]\r\nk=v\r\n", {"k"}},
                    ListingRow{"indentedNextHeaderEndsTheSection", "[h]\r\na=1\r\n\t[t]\r\nc=3\r\n", {"a"}},
                    ListingRow{"indentedLinesAreKeys", "[h]\r\n  k=v\r\n", {"  k"}},
                    ListingRow{"fullWidthSpaceIsNoBlank", "\xA1\xA1[h]\r\nk=v\r\n", {}},
                    // Blanks run back to the line's start, over a lone LF or CR too, but not past a CR LF.
                    ListingRow{"loneLineFeedBeforeAHeaderIsABlank", "[t]\r\n\n[h]\r\nk=v\r\n", {"k"}},
                    ListingRow{"blanksAfterAValueAndBeforeAHeader", "[t]\r\nx=1 \r\n\t[h]\r\nk=v\r\n", {"k"}},
                    ListingRow{"blanksBackToANonBlankOnTheLine", "[t]\r\nx=1\n [h]\r\nk=v\r\n", {}},
                    ListingRow{"blanksBackToAFileStart", " \n\r [h]\r\nk=v\r\n", {"k"}},
                    ListingRow{"headerInsideAValueThenAtALineStart", "[t]\r\nx= [h]\r\n\r\n[h]\r\nk=v\r\n", {"k"}},
                    ListingRow{"headerAsTheSecondHalfOfAMatch", "[t]\r\nx=[[h]\r\n[[h]\r\nk=v\r\n", {}},
                    ListingRow{"crBeforeALoneCrLfPair", "[t]\r\r\n[h]\r\nk=v\r\n", {"k"}},
                    ListingRow{"firstHeaderLineCounts", "[h]\r\na=1\r\n[t]\r\n[h]\r\nb=2\r\n", {"a"}},
                    ListingRow{"headerTwiceInARow", "[h]\r\n[h]\r\nk=v\r\n", {}},
                    ListingRow{"headerAtTheVeryEnd", "[t]\r\nk=v\r\n[h]", {}},
                    ListingRow{"headerLineOnly", "[h]\r\n", {}},
                    ListingRow{"headerFollowedByTheNextSection", "[h]\r\n[t]\r\nk=v\r\n", {}},
                    ListingRow{"restOfTheHeaderLineIsNoKey", "[h]junk=1\r\nk=v\r\n", {"k"}},
                    ListingRow{"twoEqualsSigns", "[h]\r\na=b=c\r\n", {"a"}},
                    ListingRow{"lineWithoutEqualsOrStartingWithIt", "[h]\r\nnoise\r\n=v\r\nk=v\r\n", {"", "", "k"}},
                    ListingRow{"keysAreNotTrimmed", "[h]\r\n k =v\r\n", {" k "}},
                    ListingRow{"equalsAsSecondByte", "[h]\r\n\x81==v\r\n", {"\x81="}},
                    ListingRow{"loneLineFeedIsNoLineEnd", "[h]\r\na=1\nb=2\r\nc=3\r\n", {"a", "c"}},
                    ListingRow{"loneCarriageReturnIsNoLineEnd", "[h]\r\na=1\r[t]\r\nc=3\r\n", {"a", "c"}},
                    ListingRow{"duplicatesStay", "[h]\r\na=1\r\na=2\r\n", {"a", "a"}},
                    ListingRow{"caseCounts", "[H]\r\na=1\r\n", {}}, ListingRow{"emptyText", "", {}}),
    [](const testing::TestParamInfo<ListingRow>& info) { return info.param.name; });

// The header is looked for within one line: a line that holds only its beginning is not it, even
// when the text after the line break would complete it.
TEST(ListSectionKeys, headerLongerThanItsLine_isNotFound) {
    // The header holds a CR LF, so no single line can hold it; nothing is found even though the
    // text spells it across two lines.
    EXPECT_TRUE(list_section_keys_in("[h\r\n]\r\nk=v\r\n", "[h\r\n]").empty());
    // A header ending in CR is not found either, because CR LF ends the line before that CR can be
    // matched.
    EXPECT_EQ(list_section_keys_in("[h]\r\nk=v\r\n", "[h]\r"), TextList{});
    // The header text may run past the closing bracket: "[h]x" matches the whole first line, and
    // the key after it is listed.
    EXPECT_EQ(list_section_keys_in("[h]x\r\nk=v\r\n", "[h]x"), TextList{"k"});
}

// Builds a section of at least 15 MiB, with one section before it and one after, and checks that
// no key is lost and the last is not cut.
TEST(ListSectionKeys, fifteenMegabyteHistory_listsEveryKey) {
    const Text header = gbk("[历史记录]");
    // Every line has the same key, so only the count shows that each line was listed; duplicates
    // are kept, as the duplicatesStay row requires.
    const Text line =
        gbk("2020年6月17日9时5分3秒=") + gbk("一个很长的页面标题") + "|https://v.example/play?id=1234567890\r\n";
    // 15 * 1024 * 1024 = 15,728,640 bytes.
    constexpr std::size_t target = 15 * 1024 * 1024;
    Text text = gbk("[可选组合链接]\r\nA=a\r\n") + header + "\r\n";
    std::size_t count = 0;
    // Lines are added until the size reaches the target, so the last one may carry the text just
    // past 15 MiB; count is the number of keys to expect.
    while (text.size() < target) {
        text += line;
        ++count;
    }
    // This section follows the one listed and must end it, so its key must not be counted.
    text += gbk("[组合框配置]\r\n默认选中项=0\r\n");
    const TextList keys = list_section_keys_in(text, header);
    // ASSERT stops the test on a wrong count, so keys.back() is never reached on an empty list.
    ASSERT_EQ(keys.size(), count);
    // The last key must be the whole timestamp before '=', with no multi-byte character cut at its
    // end.
    EXPECT_EQ(hex(keys.back()), hex(gbk("2020年6月17日9时5分3秒")));
}

class ListSectionKeysFromFile : public test::DataFolderTest {};

// Each call reads the data file again, so a write between calls shows at once.
TEST_F(ListSectionKeysFromFile, readsTheDataFileAnew) {
    write_data("[h]\r\na=1\r\n");
    EXPECT_EQ(hex(list_section_keys("[h]")), hex(TextList{"a"}));
    write_data("[h]\r\na=1\r\nb=2\r\n");
    EXPECT_EQ(hex(list_section_keys("[h]")), hex(TextList{"a", "b"}));
    // The s suffix keeps the zero byte and what follows it; a plain literal would end the string
    // at the zero.
    write_data("[h]\r\na=1\r\n\0b=2\r\n"s);
    EXPECT_EQ(hex(list_section_keys("[h]")), hex(TextList{"a"})); // the text ends at the zero byte
}

} // namespace
} // namespace lorvane
