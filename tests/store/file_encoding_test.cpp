// Data files saved by other editors with a byte order mark: every reader sees the text they hold, in
// GBK, as it sees the same text saved as GBK; a change writes that text as GBK when nothing of it is
// lost, and is refused when something would be.

#include "store/data_folder.h"
#include "store/file_encoding.h"
#include "store/section_keys.h"
#include "store/snapshot.h"
#include "text/gbk.h"
#include "text/hex_print.h"
#include "text/marked_file.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

using test::hex;
using test::SavedAs;
using namespace std::string_literals;

// The links, the history and the selector, with Chinese names and values: the GBK twin of every
// marked file below.
const Text links_part = gbk("[可选组合链接]\r\n甲=https://a.example/?url=\r\nB=https://b.example/\r\n");
const Text rest_part = gbk("[历史记录]\r\n2020年6月17日9时=标题|https://v.example/1\r\n"
                           "2020年6月17日10时=片名 | 站点|https://v.example/2\r\n[组合框配置]\r\n默认选中项=1\r\n");
const Text twin = links_part + rest_part;

class MarkedFile : public test::DataFolderTest, public testing::WithParamInterface<SavedAs> {};

TEST_P(MarkedFile, everyReaderSeesTheTextOfItsGbkTwin) {
    write_data(test::saved_as(twin, GetParam()));
    EXPECT_EQ(hex(read_data_text()), hex(twin));
    const DataSnapshot snapshot = DataSnapshot::load(file_);
    EXPECT_EQ(hex(snapshot.text()), hex(twin));
    const profile::Document twin_document(twin);
    for (const Text& section : {link_section(), history_section(), selector_section()}) {
        SCOPED_TRACE(gbk_to_utf8(section));
        EXPECT_TRUE(section_present_with_entries(read_data_text(), section));
        const Text header = section_header(section);
        const TextList keys = list_section_keys_in(twin, header);
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(hex(list_section_keys(header)), hex(keys));
        EXPECT_EQ(hex(snapshot.list_section_keys(header)), hex(keys));
        for (const Text& key : keys) {
            const Text value = read_entry_in(twin_document, section, key);
            EXPECT_EQ(hex(read_entry(section, key)), hex(value));
            EXPECT_EQ(hex(snapshot.read_entry(section, key)), hex(value));
        }
    }
}

// The change goes where it goes in the twin, and the whole file is written as GBK with CR LF.
TEST_P(MarkedFile, changeWritesTheTwinWithTheChange) {
    write_data(test::saved_as(twin, GetParam()));
    ASSERT_TRUE(write_entry(link_section(), gbk("乙"), "https://c.example/"));
    EXPECT_EQ(hex(data()), hex(links_part + gbk("乙=https://c.example/\r\n") + rest_part));
    ASSERT_TRUE(delete_entry(link_section(), "B"));
    EXPECT_EQ(hex(list_section_keys(section_header(link_section()))), hex(test::gbk_list({"甲", "乙"})));
}

// A character GBK lacks reads as "?", the program's rule for it; writing the file as GBK would put
// that "?" in its place for good, so no change is written and the file stays as it was.
TEST_P(MarkedFile, characterGbkLacks_readsAsQuestionMark_andEveryChangeIsRefused) {
    const std::string saved =
        test::saved_utf8_as("[历史记录]\r\n2020年6月17日9时=猫😀|https://v.example/1\r\nB=b\r\n", GetParam());
    write_data(saved);
    const Text stamp = gbk("2020年6月17日9时");
    EXPECT_EQ(hex(read_entry(history_section(), stamp)), hex(gbk("猫?|https://v.example/1")));
    EXPECT_EQ(hex(list_section_keys(section_header(history_section()))), hex(TextList{stamp, "B"}));
    EXPECT_FALSE(write_entry(history_section(), "k", "v"));
    EXPECT_FALSE(delete_entry(history_section(), "B"));
    EXPECT_FALSE(delete_entries(history_section(), {stamp}).written);
    EXPECT_FALSE(delete_section(history_section()));
    EXPECT_EQ(hex(data()), hex(saved));
    // A change that needs no writing still holds.
    EXPECT_TRUE(delete_entry(history_section(), "absent"));
}

INSTANTIATE_TEST_SUITE_P(Encodings, MarkedFile, testing::Values(SavedAs::utf8, SavedAs::utf16_le, SavedAs::utf16_be),
                         [](const auto& info) { return testing::PrintToString(info.param); });

struct OddRow {
    std::string name;
    std::string file;
    Text value; // of "k" in "s", as read
    bool writable = false;
};
void PrintTo(const OddRow& r, std::ostream* os) {
    *os << r.name;
}

class OddMarkedFile : public test::DataFolderTest, public testing::WithParamInterface<OddRow> {};

// Bytes that are no text of the encoding the mark names read as "?" and keep the file from being
// written, as a character GBK lacks does; the rest reads and writes as in any file.
TEST_P(OddMarkedFile, readsAsConverted_andIsWrittenOnlyWhenNothingIsLost) {
    const OddRow& r = GetParam();
    write_data(r.file);
    EXPECT_EQ(hex(read_entry("s", "k")), hex(r.value));
    EXPECT_EQ(write_entry("s", "new", "1"), r.writable);
    if (r.writable) {
        EXPECT_EQ(hex(read_entry("s", "new")), hex("1"));
        EXPECT_EQ(hex(read_entry("s", "k")), hex(r.value));
        EXPECT_EQ(profile::encoding_of(data()), profile::FileEncoding::gbk);
    } else {
        EXPECT_EQ(hex(data()), hex(r.file));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, OddMarkedFile,
                         testing::Values(
                             // Saved as GBK by the program of old, with a UTF-8 mark another tool put in front.
                             OddRow{"utf8MarkBeforeGbk", "\xEF\xBB\xBF[s]\r\nk=\xD6\xD0\r\n", "??"},
                             OddRow{"utf16UnpairedSurrogate", "\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x00\xD8v\0"s, "?v"},
                             OddRow{"utf16LowSurrogateFirst", "\xFE\xFF\0[\0s\0]\0\r\0\n\0k\0=\xDC\x00\xD8\x00"s, "??"},
                             OddRow{"utf16OddLastByte", "\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0v\0w"s, "v?"},
                             // The euro sign is 80 in code page 936, and comes back as itself.
                             OddRow{"utf8Euro", "\xEF\xBB\xBF[s]\r\nk=\xE2\x82\xAC\r\n", "\x80", true},
                             OddRow{"utf8LineFeedsOnly", "\xEF\xBB\xBF[s]\nk=v\nj=2\n", "v", true},
                             OddRow{"utf16ZeroByteInAValue", "\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0v\0\0\0w\0"s, "v", true},
                             OddRow{"markAlone", "\xEF\xBB\xBF", "", true}),
                         [](const auto& info) { return info.param.name; });

TEST(EncodingOf, namesTheEncodingOfTheMarkAndGbkWithoutOne) {
    using profile::encoding_of;
    using profile::FileEncoding;
    EXPECT_EQ(encoding_of("\xEF\xBB\xBF[s]"), FileEncoding::utf8);
    EXPECT_EQ(encoding_of("\xFF\xFE[\0"s), FileEncoding::utf16_le);
    EXPECT_EQ(encoding_of("\xFE\xFF\0["s), FileEncoding::utf16_be);
    EXPECT_EQ(encoding_of("\xEF\xBB"), FileEncoding::gbk);
    EXPECT_EQ(encoding_of("[s]\r\n\xEF\xBB\xBF"), FileEncoding::gbk);
    EXPECT_EQ(encoding_of(""), FileEncoding::gbk);
}

} // namespace
} // namespace lorvane
