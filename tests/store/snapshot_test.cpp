/*
 * Checks that a DataSnapshot loaded from the data file agrees with the free functions
 * read_data_text, list_section_keys and read_entry, which read the file themselves. Each test
 * writes a file through the DataFolderTest fixture, loads a snapshot of file_, and compares
 * results byte for byte. The cases cover listings and single reads, many keys read in one call
 * against one-by-one reads, text cut at a zero byte or Ctrl+Z, a missing file, and 100,000
 * records.
 */
#include "store/data_folder.h"
#include "store/section_keys.h"
#include "store/snapshot.h"
#include "text/hex_print.h"

#include <gtest/gtest.h>

#include <utility>

namespace lorvane {
namespace {

using test::hex;
using namespace std::string_literals;

class Snapshot : public test::DataFolderTest {};

TEST_F(Snapshot, agreesWithTheFreeFunctions) {
    // One file holds the odd cases together: a blank-padded key, keys differing from the asked
    // ones in case, a blank line, a line without '=', a 12000-byte value, a key of lead byte and
    // '[', a second "[h]" section, and a zero byte inside a value.
    write_data("[h]\r\n a =1\r\nB=2\r\n\r\nnoise\r\nlong="s + std::string(12000, 'x') +
               "\r\n\x81[=3\r\n[t]\r\nB=4\r\nk=v\r\n[h]\r\nlate=5\r\nz=\0after\r\n[u]\r\nq=1\r\n"s);
    const DataSnapshot snapshot = DataSnapshot::load(file_);
    EXPECT_EQ(hex(snapshot.text()), hex(read_data_text()));
    // Listings take whole header lines with brackets, including one that no line holds.
    for (const Text header : {"[h]", "[t]", "[u]", "[absent]"}) {
        SCOPED_TRACE(header);
        EXPECT_EQ(hex(snapshot.list_section_keys(header)), hex(list_section_keys(header)));
    }
    // Entry reads take bare section names; " H" and "" probe a leading blank, case and an empty
    // name.
    for (const Text section : {"h", " H", "t", "u", "absent", ""}) {
        for (const Text key : {"a", " \ta", "b", "", "long", "\x81[", "late", "k", "z", "q", "absent"}) {
            SCOPED_TRACE(section + "/" + key);
            EXPECT_EQ(hex(snapshot.read_entry(section, key)), hex(read_entry(section, key)));
        }
    }
    // The 12000-byte value reads back as 10239 bytes, so a single read gives less than the whole
    // value, and the snapshot must give the same length.
    EXPECT_EQ(snapshot.read_entry("h", "long").size(), 10239u);
    // Key "b" finds "B=4" in section t, so the key lookup ignores case, while the listing does
    // not: the caseCounts row finds nothing for "[H]".
    EXPECT_EQ(hex(snapshot.read_entry("t", "b")), hex("4"));
}

// A list's rows read in one walk give what a lookup of each key gives: for keys listed from the
// section, for sections the listing and the lookup find differently, and for keys of no listing.
TEST_F(Snapshot, entriesReadTogetherAgreeWithOneByOne) {
    // Each file sets listing and lookup apart in a different way: blank-padded keys, a line
    // without '=', a zero byte, a lead byte ending a value, a long value, no "[h]" section, or no
    // text at all.
    const Text files[]{
        "[h]\r\n a =1\r\nA=2\r\nb\r\n=3\r\n  =4\r\n\x81[=5\r\nc= \"q\" \r\n[t]\r\na=6\r\n",
        // the listing takes the first line that starts with "[h]"; the lookup the first header named h
        "[h]x\r\na=1\r\n[H]\r\na=2\r\nb=3\r\n[h]\r\nb=4\r\n",
        " [h] \r\nk=1\r\n  [t]\r\nk=2\r\n",
        "[h]\r\nk=v\r\nz=\0after\r\nlast=w\r\n"s,
        "[h]\r\nk=\x81\r\nlong=" + std::string(12000, 'x') + "\r\n",
        "[t]\r\nk=1\r\n",
        "",
    };
    for (const Text& file : files) {
        SCOPED_TRACE(testing::PrintToString(hex(file)));
        write_data(file);
        const DataSnapshot snapshot = DataSnapshot::load(file_);
        // The keys as listed, which may be empty or blank-padded, are read back as one group.
        const TextList listed = snapshot.list_section_keys("[h]");
        // A fixed list with a repeated "a" and an empty key covers keys that no listing gave.
        const TextList others{"k", "B", "a", "absent", "", "a", "z"};
        for (const TextList& keys : {listed, others}) {
            // Case and a leading blank in the section name reach the cases where the named lookup
            // and the "[h]" listing find different sections.
            for (const Text section : {"h", "H", " h", "t"}) {
                SCOPED_TRACE(section);
                const std::vector<std::string_view> together = snapshot.read_entry_views(section, keys);
                // ASSERT keeps the loop below from indexing past the views; view i must answer
                // keys[i].
                ASSERT_EQ(together.size(), keys.size());
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    EXPECT_EQ(hex(Text(together[i])), hex(Text(snapshot.read_entry_view(section, keys[i]))))
                        << "key " << testing::PrintToString(hex(keys[i]));
                }
            }
        }
    }
}

// The text is the document's own bytes unless a zero byte or Ctrl+Z cuts it short.
TEST_F(Snapshot, textIsCutWhereTheRawReadCutsIt) {
    // Each pair is the file's bytes and the text expected from them. A zero byte or Ctrl+Z cuts
    // the text where it stands. The same bytes right after lead byte 0x81 are kept as a
    // character's second byte, and a file ending in a lone lead byte keeps it.
    const std::pair<Text, Text> files[]{
        {"[h]\r\nk=v\r\n", "[h]\r\nk=v\r\n"}, {"[h]\r\nk=\0v\r\n"s, "[h]\r\nk="},
        {"[h]\r\nk=\x1Av\r\n", "[h]\r\nk="},  {"[h]\r\nk=\x81\x1A\x81\0\r\n"s, "[h]\r\nk=\x81\x1A\x81\0\r\n"s},
        {"[h]\r\nk=\x81", "[h]\r\nk=\x81"},
    };
    for (const auto& [file, text] : files) {
        SCOPED_TRACE(testing::PrintToString(hex(file)));
        write_data(file);
        const DataSnapshot snapshot = DataSnapshot::load(file_);
        EXPECT_EQ(hex(snapshot.text()), hex(text));
        // The free read must cut at the same place, and the entry read below must then agree too.
        EXPECT_EQ(hex(snapshot.text()), hex(read_data_text()));
        EXPECT_EQ(hex(snapshot.read_entry("h", "k")), hex(read_entry("h", "k")));
    }
}

// No write_data comes first, so the data file does not exist: the text, the listing and the value
// are all empty.
TEST_F(Snapshot, ofAMissingFileIsEmpty) {
    const DataSnapshot snapshot = DataSnapshot::load(file_);
    EXPECT_EQ(snapshot.text(), "");
    EXPECT_TRUE(snapshot.list_section_keys("[h]").empty());
    EXPECT_EQ(snapshot.read_entry("h", "k"), "");
}

// 100,000 distinct keys in one section, each read singly from the snapshot; every value must be
// found, checked by its fixed "title|" prefix.
TEST_F(Snapshot, hundredThousandRecords_everyValueRead) {
    constexpr int count = 100'000;
    Text bytes = "[h]\r\n";
    for (int i = 0; i < count; ++i) {
        bytes += "k" + std::to_string(i) + "=title|http://v.example/" + std::to_string(i) + "\r\n";
    }
    write_data(bytes);
    const DataSnapshot snapshot = DataSnapshot::load(file_);
    const TextList keys = snapshot.list_section_keys("[h]");
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(count));
    int found = 0;
    for (const Text& key : keys) {
        found += snapshot.read_entry("h", key).starts_with("title|") ? 1 : 0;
    }
    EXPECT_EQ(found, count);
}

} // namespace
} // namespace lorvane
