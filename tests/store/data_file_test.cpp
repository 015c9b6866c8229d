/*
 * Tests the store that keeps links, the selector setting and the history as GBK text in
 * Data/URL.ini under a program folder. Each test writes or deletes through the store's functions,
 * or puts raw bytes in place with write_data, then compares the file's bytes or the values read
 * back, in hex so that a mismatch shows bytes rather than undisplayable GBK. Reads follow the
 * Windows profile functions: leading blanks skipped, one pair of quotes dropped, values cut to
 * 10,239 bytes, text ended at a zero byte or Ctrl+Z. Changes that cannot be written report failure
 * and leave the file as it was.
 */
#include "store/data_file.h"
#include "store/data_folder.h"
#include "store/section_keys.h"
#include "text/gbk.h"
#include "text/hex_print.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

using test::hex;
using namespace std::string_literals;

// The three sections as their header lines stand in the file, in GBK.
const Text links_header = gbk("[可选组合链接]");
const Text selector_header = gbk("[组合框配置]");
const Text history_header = gbk("[历史记录]");

TEST(DataFilePath, programFolder_holdsDataAndUrlIni) {
    EXPECT_EQ(lorvane::DataFile("/tmp/one").folder_path(), "/tmp/one/Data");
    EXPECT_EQ(lorvane::DataFile("/tmp/one").path(), "/tmp/one/Data/URL.ini");
    // Trailing slashes, even doubled, are dropped before "/Data" is joined on, so no "//" appears.
    EXPECT_EQ(lorvane::DataFile("/tmp/two//").path(), "/tmp/two/Data/URL.ini");
}

TEST(SectionNames, areTheProgramsGbkTexts) {
    EXPECT_EQ(hex(section_header(link_section())), hex(links_header));
    EXPECT_EQ(hex(section_header(selector_section())), hex(selector_header));
    EXPECT_EQ(hex(section_header(history_section())), hex(history_header));
    EXPECT_EQ(hex(selector_key()), hex("\xC4\xAC\xC8\xCF\xD1\xA1\xD6\xD0\xCF\xEE")); // 默认选中项
}

class DataFileStore : public test::DataFolderTest {};

TEST_F(DataFileStore, writesTwoLinksAndTheSelectorIntoTwoSections) {
    ASSERT_TRUE(write_entry(link_section(), gbk("线路一"), "https://a.example/?url="));
    ASSERT_TRUE(write_entry(link_section(), gbk("线路二"), "https://b.example/?v="));
    ASSERT_TRUE(write_entry(selector_section(), selector_key(), "1"));
    // A missing section's header is appended after the last one, every line ends in CR LF, and
    // keys are listed in the order written.
    EXPECT_EQ(hex(data()), hex(links_header + "\r\n" + gbk("线路一") + "=https://a.example/?url=\r\n" + gbk("线路二") +
                               "=https://b.example/?v=\r\n" + selector_header + "\r\n" + selector_key() + "=1\r\n"));
    EXPECT_EQ(hex(list_section_keys(links_header)), hex(test::gbk_list({"线路一", "线路二"})));
    EXPECT_EQ(read_entry(selector_section(), selector_key()), "1");
}

TEST_F(DataFileStore, writingANameAgainReplacesItsValueAndListsItOnce) {
    ASSERT_TRUE(write_entry(link_section(), "A", "old"));
    ASSERT_TRUE(write_entry(link_section(), "B", "b"));
    ASSERT_TRUE(write_entry(link_section(), "A", "new"));
    EXPECT_EQ(read_entry(link_section(), "A"), "new");
    // Rewriting "A" changes its value in place, so it keeps its first position before "B" instead
    // of moving to the end.
    EXPECT_EQ(hex(list_section_keys(links_header)), hex(TextList{"A", "B"}));
}

TEST_F(DataFileStore, everyWrittenHistoryKeyIsListedInOrderAndReadsBack) {
    // Keys and values with two-byte characters whose second byte is "[", "]" or a letter.
    const TextList keys = {gbk("2020年6月17日9时5分3秒"), "\x81[\x81]", "\x81\x41", "\x81\x61", "k[1]"};
    const Text value = "\x81[" + gbk("标题") + "[x]|http://a.example/?q=[1]";
    for (const Text& key : keys) {
        ASSERT_TRUE(write_entry(history_section(), key, value + key));
    }
    // A write into another section afterwards must leave the history keys and values as they were.
    ASSERT_TRUE(write_entry(link_section(), "later", "x"));
    EXPECT_EQ(hex(list_section_keys(history_header)), hex(keys));
    for (const Text& key : keys) {
        EXPECT_EQ(hex(read_entry(history_section(), key)), hex(value + key));
    }
}

TEST_F(DataFileStore, readEntrySkipsLeadingBlanksInSectionAndKey) {
    write_data("[s]\r\nk=v\r\n=empty key\r\n");
    // Leading blanks, here a tab and even the control byte 0x01, are skipped, so these name
    // section "s" and key "k".
    EXPECT_EQ(read_entry(" \ts", "\x01 k"), "v");
    // A key made only of blanks is empty once skipped, and reads nothing rather than the "=empty
    // key" line.
    EXPECT_EQ(read_entry("s", "  \r\n"), "");
    EXPECT_EQ(read_entry(" ", "k"), "");
    EXPECT_EQ(read_entry("s", "absent"), "");
    EXPECT_EQ(read_entry("t", "k"), "");
}

TEST_F(DataFileStore, readEntryCutsALongValueToTheProgramsBuffer) {
    constexpr std::size_t buffer = 10240;
    write_data("[s]\r\nfits=" + std::string(buffer - 1, 'a') + "\r\nlong=" + std::string(buffer, 'b') +
               "\r\nlonger=" + std::string(3 * buffer, 'c') + "\r\n");
    EXPECT_EQ(read_entry("s", "fits"), std::string(buffer - 1, 'a'));
    // At most 10,239 bytes come back: 10,239 fit whole, while 10,240 and 30,720 bytes are both cut
    // to 10,239.
    EXPECT_EQ(read_entry("s", "long"), std::string(buffer - 1, 'b'));
    EXPECT_EQ(read_entry("s", "longer"), std::string(buffer - 1, 'c'));
}

// The 10,239 bytes the program reads hold whole characters: a lead byte whose second byte would be
// the 10,240th goes too.
TEST_F(DataFileStore, readEntryCut_neverLeavesHalfACharacter) {
    constexpr std::size_t kept = 10239;
    const Text two_byte = gbk("中");
    // With 10,238 'a's, the lead byte of the character would be byte 10,239 and its second byte
    // 10,240, beyond the cut, so the lead byte goes too.
    write_data("[s]\r\nk=" + std::string(kept - 1, 'a') + two_byte + "tail\r\n");
    EXPECT_EQ(hex(read_entry("s", "k")), hex(std::string(kept - 1, 'a')));
}

// As the Windows profile functions read them: one matching pair of quotes around the whole value
// is not part of it, and a value ends at its first zero byte.
struct ReadValueCase {
    const char* name;
    std::string line;
    std::string value;
};

void PrintTo(const ReadValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadValue : public test::DataFolderTest, public testing::WithParamInterface<ReadValueCase> {};

TEST_P(ReadValue, asTheWindowsFunctionsReadIt) {
    write_data("[s]\r\n" + GetParam().line + "\r\n");
    EXPECT_EQ(hex(read_entry("s", "k")), hex(GetParam().value));
}

// Quotes go only when the same kind opens and closes the whole value after blanks are trimmed, and
// only one pair per read; the last row builds the line with length 7 so the zero byte stays in it.
INSTANTIATE_TEST_SUITE_P(Values, ReadValue,
                         testing::Values(ReadValueCase{"doubleQuotes", "k=\"https://q/?u=\"", "https://q/?u="},
                                         ReadValueCase{"singleQuotes", "k='https://q/?u='", "https://q/?u="},
                                         ReadValueCase{"quotesAfterTrimming", "k=  \"a b\"  ", "a b"},
                                         ReadValueCase{"onlyOnePairGoes", "k=\"\"a\"\"", "\"a\""},
                                         ReadValueCase{"mixedQuotesStay", "k=\"a'", "\"a'"},
                                         ReadValueCase{"quoteInsideStays", "k=a\"b\"", "a\"b\""},
                                         ReadValueCase{"loneQuoteStays", "k=\"", "\""},
                                         ReadValueCase{"emptyQuotes", "k=\"\"", ""},
                                         ReadValueCase{"zeroByteEndsTheValue", std::string("k=ab\0cd", 7), "ab"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An editor that saves with LF alone leaves no CR LF in the file: its lines are found by LF, for the
// values and the key listing alike.
TEST_F(DataFileStore, lineFeedOnlyFile_listsAndReadsByLines) {
    // The whole file here uses LF alone, headers included.
    write_data(gbk("[可选组合链接]\n线路一=https://a/?u=\n线路二=https://b/?v=\n[组合框配置]\n默认选中项=1\n"));
    EXPECT_EQ(hex(list_section_keys(links_header)), hex(test::gbk_list({"线路一", "线路二"})));
    EXPECT_EQ(read_entry(link_section(), gbk("线路二")), "https://b/?v=");
    EXPECT_EQ(read_entry(selector_section(), selector_key()), "1");
}

TEST_F(DataFileStore, missingFileOrFolderReadsEmptyAndWritesFail) {
    EXPECT_EQ(read_entry("s", "k"), "");
    EXPECT_EQ(read_data_text(), "");
    EXPECT_TRUE(list_section_keys("[s]").empty());
    // Once the Data folder itself is gone, a write fails and does not make the folder again.
    std::filesystem::remove(data_folder_path());
    EXPECT_FALSE(write_entry("s", "k", "v"));
    EXPECT_FALSE(std::filesystem::exists(data_folder_path()));
}

TEST_F(DataFileStore, deletesEntriesAndSections) {
    write_data("[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n");
    EXPECT_TRUE(delete_entry("a", "x"));
    // Deleting a key that is not there still reports success.
    EXPECT_TRUE(delete_entry("a", "absent"));
    EXPECT_EQ(hex(data()), hex("[a]\r\ny=2\r\n[b]\r\nz=3\r\n"));
    EXPECT_TRUE(delete_entry("a", "y"));
    // Removing a section's last key keeps its header, which then lists no keys.
    EXPECT_EQ(hex(data()), hex("[a]\r\n[b]\r\nz=3\r\n")); // the empty section stays
    EXPECT_TRUE(list_section_keys("[a]").empty());
    EXPECT_TRUE(delete_section("a"));
    EXPECT_EQ(hex(data()), hex("[b]\r\nz=3\r\n"));
}

TEST_F(DataFileStore, deleteEntriesRemovesManyKeysInOneWrite) {
    write_data("[h]\r\na=1\r\nb=2\r\na=3\r\nc=4\r\n[t]\r\nb=5\r\n");
    // Each request removes the first remaining line of that key in section "h": the second "a"
    // takes "a=3", the third finds none, and "b=5" in section "t" stays; removed answers each
    // request in order.
    const RemovalResult result = delete_entries("h", {"a", "b", "x", "a", "a"});
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.removed, (std::vector<bool>{true, true, false, true, false}));
    EXPECT_EQ(hex(data()), hex("[h]\r\nc=4\r\n[t]\r\nb=5\r\n"));

    // The unchanged inode shows that with nothing to remove the file was neither rewritten nor
    // replaced, though written is still true.
    const ino_t before = test::stat_of(data_file_path()).st_ino;
    const RemovalResult none = delete_entries("h", {"x"});
    EXPECT_TRUE(none.written);
    EXPECT_EQ(none.removed, std::vector<bool>{false});
    EXPECT_EQ(test::stat_of(data_file_path()).st_ino, before) << "nothing to remove, yet the file was rewritten";
}

TEST_F(DataFileStore, readOnlyFileKeepsItsLinksListedAndRefusesChanges) {
    const std::string bytes = "[s]\r\nk=v\r\n";
    write_data(bytes);
    // Read-only, the file still reads and lists as before, while every change reports failure and
    // its bytes stay.
    ASSERT_EQ(::chmod(data_file_path().c_str(), 0444), 0);
    EXPECT_EQ(hex(read_data_text()), hex(bytes));
    EXPECT_EQ(hex(list_section_keys("[s]")), hex(TextList{"k"}));
    EXPECT_EQ(read_entry("s", "k"), "v");
    EXPECT_FALSE(write_entry("s", "k", "w"));
    EXPECT_FALSE(delete_entry("s", "k"));
    EXPECT_FALSE(delete_section("s"));
    const RemovalResult removal = delete_entries("s", {"k"});
    EXPECT_FALSE(removal.written);
    EXPECT_EQ(hex(data()), hex(bytes));
}

TEST_F(DataFileStore, zeroBytesInArgumentsEndThemAsTheyEndedACString) {
    // The "s" literals keep the zero byte; the store ends each argument there, so only "s", "k"
    // and "v" reach the file, and a read whose tail after the zero differs finds the same entry.
    ASSERT_TRUE(write_entry("s\0x"s, "k\0y"s, "v\0z"s));
    EXPECT_EQ(hex(data()), hex("[s]\r\nk=v\r\n"));
    EXPECT_EQ(read_entry("s\0q"s, "k\0q"s), "v");
}

// A page title may hold a Ctrl+Z (a literal one or "&#26;"); stored as it was, it ended the raw text
// at that byte and every later record dropped out of the history list.
class CtrlZInAValue : public test::DataFolderTest, public testing::WithParamInterface<std::string> {};

// The Ctrl+Z is dropped from the stored value; since read_data_text stops at one, its equality
// with data() shows the whole file is read.
TEST_P(CtrlZInAValue, isDroppedSoThatEveryLaterKeyStaysListed) {
    ASSERT_TRUE(write_entry(history_section(), "first", "a"));
    ASSERT_TRUE(write_entry(history_section(), "titled", GetParam() + "|http://a.example/"));
    ASSERT_TRUE(write_entry(history_section(), "later", "b"));
    ASSERT_TRUE(write_entry(link_section(), "link", "c"));
    EXPECT_EQ(hex(list_section_keys(history_header)), hex(TextList{"first", "titled", "later"}));
    EXPECT_EQ(hex(list_section_keys(links_header)), hex(TextList{"link"}));
    EXPECT_EQ(hex(read_data_text()), hex(data()));
    EXPECT_EQ(data().find('\x1A'), std::string::npos);
}

// Two rows put the Ctrl+Z right after a lead byte, where it would be that byte's second byte, and
// after a whole two-byte character.
INSTANTIATE_TEST_SUITE_P(Titles, CtrlZInAValue,
                         testing::Values("x\x1Ay", "\x1A", "\x1A\x1A title", "title \x1A", "\xD6\x1A", "\xD6\xD0\x1A"));

TEST_F(DataFileStore, keyHoldingCtrlZIsRefused) {
    write_data("[s]\r\nk=v\r\n");
    // Unlike a value, a key or section name holding Ctrl+Z is refused rather than cleaned, and the
    // file keeps its bytes.
    EXPECT_FALSE(write_entry("s", "a\x1Az", "v"));
    EXPECT_FALSE(write_entry("s\x1Az", "k", "v"));
    EXPECT_EQ(hex(data()), hex("[s]\r\nk=v\r\n"));
}

struct CutRow {
    std::string file;
    std::string text;
};
void PrintTo(const CutRow& r, std::ostream* os) {
    *os << testing::PrintToString(hex(r.file));
}

class ReadDataText : public test::DataFolderTest, public testing::WithParamInterface<CutRow> {};

TEST_P(ReadDataText, endsAtTheFirstZeroOrCtrlZThatIsNotASecondByte) {
    write_data(GetParam().file);
    EXPECT_EQ(hex(read_data_text()), hex(GetParam().text));
    EXPECT_EQ(hex(data_text_of(GetParam().file)), hex(GetParam().text));
}

// After the lead byte 0x81 a zero or Ctrl+Z is its second byte and stays, so "\x81\x1Ax\0y" ends
// only at the later zero and "\x81\0x" is kept whole; lone CR, LF and 0xFF are kept.
INSTANTIATE_TEST_SUITE_P(Rows, ReadDataText,
                         testing::Values(CutRow{"[s]\r\nk=v\r\n", "[s]\r\nk=v\r\n"}, CutRow{"ab\0cd"s, "ab"},
                                         CutRow{"ab\x1A\r\n[s]", "ab"}, CutRow{"\0"s, ""},
                                         CutRow{"\x81\x1Ax\0y"s, "\x81\x1Ax"}, CutRow{"\x81\0x"s, "\x81\0x"s},
                                         CutRow{"a\nb\rc\xFF\r\n", "a\nb\rc\xFF\r\n"}));

struct PresenceRow {
    std::string text;
    bool present;
    bool with_entries;
};
void PrintTo(const PresenceRow& r, std::ostream* os) {
    *os << testing::PrintToString(hex(r.text));
}

class PresenceTest : public testing::TestWithParam<PresenceRow> {};

TEST_P(PresenceTest, findsTheHeaderAnywhereAndAnEqualsSignAfterIt) {
    EXPECT_EQ(section_present(GetParam().text, "h"), GetParam().present);
    EXPECT_EQ(section_present_with_entries(GetParam().text, "h"), GetParam().with_entries);
}

// The header is found anywhere, even inside a value, but is matched with case and not after a lead
// byte; with_entries needs only an "=" somewhere after the header, even in a later section.
INSTANTIATE_TEST_SUITE_P(Rows, PresenceTest,
                         testing::Values(PresenceRow{"", false, false}, PresenceRow{"[h]\r\n", true, false},
                                         PresenceRow{"[h]\r\nk=v\r\n", true, true},
                                         PresenceRow{"k=v\r\n[h]\r\n", true, false},
                                         PresenceRow{"[h]\r\n[t]\r\nk=v\r\n", true, true}, // the loose test
                                         PresenceRow{"x=[h]\r\n", true, false}, PresenceRow{"[H]\r\nk=v", false, false},
                                         PresenceRow{"\x81[h]\r\nk=v", false, false}));

} // namespace
} // namespace lorvane
