#include "many_lines.h"
#include "store/profile.h"
#include "text/hex_print.h"

#include <gtest/gtest.h>

namespace lorvane::profile {
namespace {

using test::hex;
using namespace std::string_literals;
using namespace std::string_view_literals;

std::optional<test::HexText> hex_value(const std::optional<Text>& value) {
    return value ? std::optional<test::HexText>(hex(*value)) : std::nullopt;
}

// 丄 (81 41) and 乤 (81 61) differ only in an ASCII letter as second byte; 乕 (81 5B) and 乚 (81 5D)
// end in "[" and "]". 81 3D is no GBK character but is stepped over as one, "=" and all.

struct LookupRow {
    std::string file;
    std::string section;
    std::string key;
    std::optional<std::string> expected;
};
void PrintTo(const LookupRow& r, std::ostream* os) {
    *os << testing::PrintToString(hex(r.file)) << " [" << testing::PrintToString(hex(r.section)) << "] "
        << testing::PrintToString(hex(r.key));
}

class DocumentValue : public testing::TestWithParam<LookupRow> {};

TEST_P(DocumentValue, findsTheFirstMatchingKeyOfTheFirstMatchingSection) {
    const LookupRow& r = GetParam();
    // A first lookup reads the section line by line; later ones in the same section go through its
    // key index, which must find the same line.
    const Document document(r.file);
    EXPECT_EQ(hex_value(document.value(r.section, r.key)), hex_value(r.expected)) << "first lookup";
    for (const std::string other : {"absent", "k"}) {
        static_cast<void>(document.value(r.section, other));
    }
    EXPECT_EQ(hex_value(document.value(r.section, r.key)), hex_value(r.expected)) << "through the index";
}

// Walking a section gives each line the value that looking up its own key gives.
TEST_P(DocumentValue, walkGivesEachLineTheValueOfItsKey) {
    const LookupRow& r = GetParam();
    const Document document(r.file);
    std::size_t visited = 0;
    document.for_each_entry(r.section, [&](const Document::EntryLine& entry) {
        ++visited;
        const std::string line(entry.line);
        const std::size_t equals = find_character(line, '=');
        EXPECT_EQ(hex(std::string(entry.before_equals)), hex(line.substr(0, equals == line.npos ? 0 : equals)));
        const std::optional<std::string> walked = entry.value ? std::optional<std::string>(*entry.value) : std::nullopt;
        EXPECT_EQ(hex_value(walked), hex_value(Document(r.file).value(r.section, std::string(entry.before_equals))))
            << testing::PrintToString(hex(line));
    });
    const auto lines = Document(r.file).section_lines(r.section);
    EXPECT_EQ(visited, lines ? lines->size() : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DocumentValue,
    testing::Values(
        LookupRow{"[s]\r\nk=v\r\n", "s", "k", "v"}, LookupRow{"[s]\r\nk=v", "s", "k", "v"},
        LookupRow{"", "s", "k", std::nullopt}, LookupRow{"[s]\r\nk=v\r\n", "t", "k", std::nullopt},
        LookupRow{"[s]\r\nk=v\r\n", "s", "j", std::nullopt},
        // Names match without regard to ASCII case; a second byte is never folded.
        LookupRow{"[Links]\r\nName=v\r\n", "LINKS", "nAME", "v"},
        LookupRow{"[s]\r\n\x81\x41=upper\r\n\x81\x61=lower\r\n", "s", "\x81\x61", "lower"},
        LookupRow{"[s]\r\n\x81\x41=upper\r\n", "S", "\x81\x61", std::nullopt},
        LookupRow{"[\x81\x41]\r\nk=v\r\n", "\x81\x61", "k", std::nullopt},
        // Keys and values are trimmed of bytes 1 to 32; quotes stay; the argument is trimmed too.
        LookupRow{"[s]\r\n \t k \x01=  v v \x1F\r\n", "s", "k", "v v"},
        LookupRow{"[s]\r\nk=\"v\"\r\n", "s", " k ", "\"v\""}, LookupRow{"[s]\r\nk=\r\n", "s", "k", ""},
        LookupRow{"[s]\r\nk=v\r\n", " s\t", "k", "v"},
        // The section name stands as written between the brackets.
        LookupRow{"[ s ]\r\nk=v\r\n", "s", "k", std::nullopt}, LookupRow{"[s]junk\r\nk=v\r\n", "s", "k", "v"},
        LookupRow{"[t\r\nk=v\r\n", "t", "k", "v"}, LookupRow{"[\x81]x]\r\nk=v\r\n", "\x81]x", "k", "v"},
        // The first section of a name and the first key of a name in it count.
        LookupRow{"[s]\r\na=1\r\n[S]\r\na=2\r\nb=3\r\n", "s", "a", "1"},
        LookupRow{"[s]\r\na=1\r\n[S]\r\na=2\r\nb=3\r\n", "s", "b", std::nullopt},
        LookupRow{"[s]\r\na=1\r\nA=2\r\n", "s", "a", "1"},
        // A line whose first byte other than bytes 1 to 32 is "[" is a header, as it is to Windows, and
        // every such line ends the section. The name still stands as written between the brackets.
        LookupRow{" [s]\r\nk=v\r\n", "s", "k", "v"}, LookupRow{"\t\x01 [s] x\r\nk=v\r\n", "S", "k", "v"},
        LookupRow{" [ s ]\r\nk=v\r\n", "s", "k", std::nullopt},
        LookupRow{"\xA1\xA1[s]\r\nk=v\r\n", "s", "k", std::nullopt}, // a full-width space is no blank
        LookupRow{"[t]\r\nk=1\r\n  [s]\r\nk=2\r\n", "t", "k", "1"},
        LookupRow{"[t]\r\nk=1\r\n  [s]\r\nk=2\r\n", "s", "k", "2"},
        LookupRow{"[s]\r\n  [t]=v\r\nk=1\r\n", "s", "k", std::nullopt},
        LookupRow{"[s]\r\n  [t]=v\r\nk=1\r\n", "t", "k", "1"},
        LookupRow{"[s]\r\n[t\r\nk=v\r\n", "s", "k", std::nullopt}, LookupRow{"k=v\r\n[s]\r\n", "s", "k", std::nullopt},
        LookupRow{"[s]\r\n\x81[k=v\r\n", "s", "\x81[k", "v"},
        // "=" is found by character stepping; lines without one are ignored.
        LookupRow{"[s]\r\n\x81==v\r\n", "s", "\x81=", "v"}, LookupRow{"[s]\r\nnoise\r\nk=v\r\n", "s", "k", "v"},
        LookupRow{"[s]\r\nk=a=b\r\n", "s", "k", "a=b"}, LookupRow{"[s]\r\n=v\r\n", "s", "", std::nullopt},
        LookupRow{"[]\r\nk=v\r\n", "", "k", std::nullopt},
        // Only CR LF ends a line: a lone LF or CR is a byte of it.
        LookupRow{"[s]\r\nk=v\nj=w\r\n", "s", "k", "v\nj=w"}, LookupRow{"[s]\r\nk=v\nj=w\r\n", "s", "j", std::nullopt},
        LookupRow{"[s]\r\nk=v\rj=w\r\n", "s", "k", "v\rj=w"},
        // A line end is never part of a character: a lead byte right before it (a character another
        // program cut) stays in the value as it is, as it does at the end of the file, and the next
        // line is a line of its own.
        LookupRow{"[s]\r\nk=\x81\r\nj=w\r\n", "s", "j", "w"}, LookupRow{"[s]\r\nk=v\x81\r\nj=w\r\n", "s", "k", "v\x81"},
        LookupRow{"[s]\r\nk=v\x81", "s", "k", "v\x81"}, LookupRow{"[s]\x81\r\nk=v\r\n", "s", "k", "v"},
        LookupRow{"[s]\r\nk=\x81\rj=w\r\n", "s", "k", "\x81\rj=w"},
        LookupRow{"[s]\r\nk=a\0b\r\n"s, "s", "k", "a\0b"s}));

struct ChangeRow {
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    std::string after;
};
void PrintTo(const ChangeRow& r, std::ostream* os) {
    *os << testing::PrintToString(hex(r.before)) << " [" << testing::PrintToString(hex(r.section)) << "] "
        << testing::PrintToString(hex(r.key)) << "=" << testing::PrintToString(hex(r.value));
}

class DocumentSetValue : public testing::TestWithParam<ChangeRow> {};

TEST_P(DocumentSetValue, writesTheEntryAndLeavesEveryOtherLineAsItWas) {
    const ChangeRow& r = GetParam();
    Document document(r.before);
    ASSERT_TRUE(document.set_value(r.section, r.key, r.value));
    EXPECT_EQ(hex(document.bytes()), hex(r.after));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DocumentSetValue,
    testing::Values(
        ChangeRow{"", "s", "k", "v", "[s]\r\nk=v\r\n"}, ChangeRow{"", "s", "k", "", "[s]\r\nk=\r\n"},
        // A new key goes after the section's last entry, before blank or odd lines at its end.
        ChangeRow{"[s]\r\na=1\r\n\r\n;c\r\n[t]\r\nx=1\r\n", "s", "b", "2",
                  "[s]\r\na=1\r\nb=2\r\n\r\n;c\r\n[t]\r\nx=1\r\n"},
        ChangeRow{"[s]\r\n[t]\r\n", "s", "k", "v", "[s]\r\nk=v\r\n[t]\r\n"},
        ChangeRow{"[s]\r\n\r\n", "s", "k", "v", "[s]\r\nk=v\r\n\r\n"},
        // A new section goes at the end; a last line without CR LF gets one first.
        ChangeRow{"[s]\r\na=1\r\n", "t", "k", "v", "[s]\r\na=1\r\n[t]\r\nk=v\r\n"},
        ChangeRow{"[s]\r\na=1", "s", "b", "2", "[s]\r\na=1\r\nb=2\r\n"},
        ChangeRow{"[s]\r\na=1", "t", "k", "v", "[s]\r\na=1\r\n[t]\r\nk=v\r\n"},
        ChangeRow{"[s]", "s", "k", "v", "[s]\r\nk=v\r\n"}, ChangeRow{";x", "s", "k", "v", ";x\r\n[s]\r\nk=v\r\n"},
        // A lead byte standing last goes: no cut character is written. One before a line end stays.
        ChangeRow{"[s]\r\na=\xD6", "s", "b", "2", "[s]\r\na=\r\nb=2\r\n"},
        ChangeRow{"[s]\r\nk=v\x81\r\nj=2\r\n", "s", "j", "3", "[s]\r\nk=v\x81\r\nj=3\r\n"},
        ChangeRow{"[s]\r\nk=v\x81\r\n", "s", "j", "3", "[s]\r\nk=v\x81\r\nj=3\r\n"},
        // An indented header is the section's, and its line keeps its bytes.
        ChangeRow{"  [s]\r\na=1\r\n[t]\r\n", "s", "b", "2", "  [s]\r\na=1\r\nb=2\r\n[t]\r\n"},
        ChangeRow{"[s]\r\na=1\r\n\t[t]\r\nx=1\r\n", "s", "b", "2", "[s]\r\na=1\r\nb=2\r\n\t[t]\r\nx=1\r\n"},
        ChangeRow{" [s]\r\na=1\r\n", "s", "a", "2", " [s]\r\na=2\r\n"},
        // An existing key keeps its line, its place and its spelling; only the value changes.
        ChangeRow{"[s]\r\n Key =old\r\nz=1\r\n", "S", "key", "new", "[s]\r\n Key =new\r\nz=1\r\n"},
        ChangeRow{"[S]\r\nK=1\r\n[t]\r\n", "s", "k", "", "[S]\r\nK=\r\n[t]\r\n"},
        // The rewritten line ends with CR LF, also as the file's unended last line.
        ChangeRow{"[s]\r\nk=1", "s", "k", "22", "[s]\r\nk=22\r\n"},
        ChangeRow{"[s]\r\na=1\r\n[s]\r\na=2\r\n", "s", "a", "3", "[s]\r\na=3\r\n[s]\r\na=2\r\n"},
        // A second byte is not folded: 乤 is a new key beside 丄.
        ChangeRow{"[s]\r\n\x81\x41=1\r\n", "s", "\x81\x61", "2", "[s]\r\n\x81\x41=1\r\n\x81\x61=2\r\n"},
        ChangeRow{"[s]\r\n\x81[=1\r\n\x81]=2\r\n", "s", "\x81]", "3", "[s]\r\n\x81[=1\r\n\x81]=3\r\n"},
        // CR and LF in a value are dropped, and a lead byte left last; keys and sections are written trimmed.
        ChangeRow{"", "s", "k", "a\r\nb\rc\nd", "[s]\r\nk=abcd\r\n"},
        ChangeRow{"", "s", "k", "ab\xD6", "[s]\r\nk=ab\r\n"},
        // Zero bytes and Ctrl+Z would end the raw text the key listing reads: they are dropped too.
        ChangeRow{"", "s", "k", "a\x1Azb\0c\x81\x1Az"s, "[s]\r\nk=azbc\x81z\r\n"},
        ChangeRow{"", " s ", "  k\t", " v ", "[s]\r\nk= v \r\n"},
        ChangeRow{"", "s", "\x81=", "v", "[s]\r\n\x81==v\r\n"},
        ChangeRow{"", "s", "a[b]", "[v]", "[s]\r\na[b]=[v]\r\n"},
        // Bytes of lines the change does not touch stay exactly as they were.
        ChangeRow{"odd\nline\r\n\r\n[s]\r\nk=\0\x1A\r\nx\rx\r\n[t]\r\n"s, "s", "n", "v",
                  "odd\nline\r\n\r\n[s]\r\nk=\0\x1A\r\nn=v\r\nx\rx\r\n[t]\r\n"s}));

// Ending the file's last line drops a lead byte that stood last, and that can turn the line into the
// header of the very section being written: the entry then goes under it, or it would not read back.
TEST(DocumentSetValue, readsBackAfterEndingALastLineThatBecomesItsHeader) {
    for (const std::string before : {"x=1\r\n[s\xFF", "[s\xFF", "[t]\r\n[S\x81"}) {
        SCOPED_TRACE(testing::PrintToString(hex(before)));
        Document document(before);
        ASSERT_TRUE(document.set_value("s", "k", "v"));
        EXPECT_EQ(hex_value(document.value("s", "k")), hex_value("v"));
        EXPECT_EQ(hex(document.bytes()), hex(before.substr(0, before.size() - 1) + "\r\nk=v\r\n"));
    }
}

// Setting many values at once gives the bytes that setting them one after the other gives.
struct BatchRow {
    std::string before;
    std::string section;
    std::vector<std::pair<std::string, std::string>> entries;
};
void PrintTo(const BatchRow& r, std::ostream* os) {
    *os << testing::PrintToString(hex(r.before)) << " [" << r.section << "] " << r.entries.size() << " entries";
}

class DocumentSetValues : public testing::TestWithParam<BatchRow> {};

TEST_P(DocumentSetValues, writesWhatSettingEachInTurnWrites) {
    const BatchRow& r = GetParam();
    Document one_by_one(r.before);
    std::vector<Document::Entry> entries;
    for (const auto& [key, value] : r.entries) {
        ASSERT_TRUE(one_by_one.set_value(r.section, key, value));
        entries.push_back({key, value});
    }
    Document batch(r.before);
    ASSERT_TRUE(batch.set_values(r.section, entries));
    EXPECT_EQ(hex(batch.bytes()), hex(one_by_one.bytes()));
    for (const auto& [key, value] : r.entries) {
        EXPECT_EQ(hex_value(batch.value(r.section, key)), hex_value(one_by_one.value(r.section, key))) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DocumentSetValues,
    testing::Values(
        BatchRow{"", "s", {{"a", "1"}, {"b", "2"}}}, BatchRow{"[s]\r\na=1\r\n\r\n;c\r\n[t]\r\nx=1\r\n", "s", {{"b", "2"}, {"c", "3"}}},
        // Keys stored already change in place, the new ones go after the last entry, whatever the order.
        BatchRow{"[s]\r\n Key =old\r\nz=1\r\n\r\n[t]\r\n", "S", {{"n", "1"}, {"key", "new"}, {"m", "2"}, {"Z", ""}}},
        // A key given twice: the later value, the first spelling; also for one stored already.
        BatchRow{"[s]\r\nk=0\r\n", "s", {{"a", "1"}, {"A", "2"}, {"k", "3"}, {"K", "4"}}},
        BatchRow{"[s]\r\na=1\r\n", "t", {{"k", "v"}, {"j", "w"}}},
        // An unended last line, also one whose lead byte would swallow the CR, or that becomes the header.
        BatchRow{"[s]\r\na=1", "s", {{"b", "2"}, {"a", "3"}}}, BatchRow{"[s]\r\na=\xD6", "s", {{"b", "2"}}},
        BatchRow{"x=1\r\n[s\xFF", "s", {{"k", "v"}, {"j", "w"}}}, BatchRow{"[s]", "s", {{"k", "v"}}},
        // Values are written as set_value writes them; the first of a section twice takes the keys.
        BatchRow{"[s]\r\na=1\r\n[s]\r\na=2\r\n", "s", {{"a", "x\r\ny"}, {"b", "ab\xD6"}, {" c\t", " v "}}},
        BatchRow{"odd\nline\r\n\r\n[s]\r\nk=\0\x1A\r\nx\rx\r\n[t]\r\n"s, "s", {{"n", "v"}, {"k", "w"}}}));

TEST(DocumentSetValues, aRefusedKeyOrSectionChangesNothing) {
    const std::string before = "[s]\r\na=1\r\n";
    for (const auto& [section, key] : std::vector<std::pair<std::string, std::string>>{{"s", "[b"}, {"s", "a=b"}, {"s]", "b"}}) {
        Document document(before);
        EXPECT_FALSE(document.set_values(section, {{"ok", "1"}, {key, "2"}}));
        EXPECT_EQ(hex(document.bytes()), hex(before));
    }
}

// The link manager reads each row's result in one section and its address in another, in turn: the
// second lookup in each section builds that section's index all the same.
TEST(DocumentKeyIndex, isBuiltWhenLookupsTakeTurnsBetweenSections) {
    const Document document("[a]\r\nx=1\r\ny=2\r\n[b]\r\nx=3\r\ny=4\r\n");
    EXPECT_EQ(hex_value(document.value("a", "x")), hex_value("1"));
    EXPECT_EQ(hex_value(document.value("b", "x")), hex_value("3"));
    EXPECT_FALSE(document.has_key_index("a"));
    EXPECT_EQ(hex_value(document.value("a", "y")), hex_value("2"));
    EXPECT_EQ(hex_value(document.value("b", "y")), hex_value("4"));
    EXPECT_TRUE(document.has_key_index("a"));
    EXPECT_TRUE(document.has_key_index("B"));
    EXPECT_EQ(hex_value(document.value("a", "x")), hex_value("1"));
    EXPECT_EQ(hex_value(document.value("b", "Y")), hex_value("4"));
}

TEST(DocumentSetValue, readsBackWhatItWrote) {
    Document document("[s]\r\nold=1\r\n");
    ASSERT_TRUE(document.set_value("s", "\xC0\xFA\xCA\xB7", "  \xB1\xEA\xCC\xE2|http://a/?x=[1]\r\n"));
    ASSERT_TRUE(document.set_value("t", "k", "v"));
    EXPECT_EQ(hex_value(document.value("s", "\xC0\xFA\xCA\xB7")), hex_value("\xB1\xEA\xCC\xE2|http://a/?x=[1]"));
    EXPECT_EQ(hex_value(document.value("s", "old")), hex_value("1"));
    EXPECT_EQ(hex_value(document.value("T", "K")), hex_value("v"));
}

class RefusedKey : public testing::TestWithParam<std::string> {};

TEST_P(RefusedKey, changesNothing) {
    const Text before = "[s]\r\nk=v\r\n";
    Document document(before);
    EXPECT_FALSE(is_valid_key(GetParam()));
    EXPECT_FALSE(document.set_value("s", GetParam(), "x"));
    EXPECT_FALSE(document.remove_key("s", GetParam()));
    EXPECT_EQ(hex(document.bytes()), hex(before));
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedKey,
                         testing::Values("", "  \t", "a=b", "=", "a\rb", "a\nb", "[a", "  [a", "ab\xD6", "a\x1Az",
                                         "a\0b"s, "\x81\x1Az"));

TEST(RefusedSection, changesNothing) {
    for (const std::string_view section :
         {""sv, " "sv, "a]b"sv, "a\rb"sv, "a\nb"sv, "ab\xD6"sv, "a\x1Az"sv, "a\0b"sv}) {
        SCOPED_TRACE(testing::PrintToString(hex(section)));
        Document document("[s]\r\n");
        EXPECT_FALSE(is_valid_section(section));
        EXPECT_FALSE(document.set_value(section, "k", "v"));
        EXPECT_EQ(hex(document.bytes()), hex("[s]\r\n"));
    }
    EXPECT_TRUE(is_valid_section("a[b"));
    EXPECT_TRUE(is_valid_section("\x81]")); // the "]" is a second byte
    EXPECT_TRUE(is_valid_key("a[b]"));
}

struct RemoveRow {
    std::string before;
    std::string key; // empty: remove the section
    bool found;
    std::string after;
};
void PrintTo(const RemoveRow& r, std::ostream* os) {
    *os << testing::PrintToString(hex(r.before)) << " remove " << testing::PrintToString(hex(r.key));
}

class DocumentRemove : public testing::TestWithParam<RemoveRow> {};

TEST_P(DocumentRemove, dropsWholeLinesAndNothingElse) {
    const RemoveRow& r = GetParam();
    Document document(r.before);
    EXPECT_EQ(r.key.empty() ? document.remove_section("s") : document.remove_key("s", r.key), r.found);
    EXPECT_EQ(hex(document.bytes()), hex(r.after));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DocumentRemove,
    testing::Values(RemoveRow{"[s]\r\na=1\r\nb=2\r\n", "a", true, "[s]\r\nb=2\r\n"},
                    RemoveRow{"[S]\r\nA=1\r\nb=2\r\n", " a ", true, "[S]\r\nb=2\r\n"},
                    // The last key goes, its header stays.
                    RemoveRow{"[s]\r\na=1\r\n[t]\r\n", "a", true, "[s]\r\n[t]\r\n"},
                    RemoveRow{"[s]\r\na=1\r\nb=2", "b", true, "[s]\r\na=1\r\n"},
                    RemoveRow{"[s]\r\na=1\r\na=2\r\n", "a", true, "[s]\r\na=2\r\n"},
                    RemoveRow{"[s]\r\na=1\r\n", "c", false, "[s]\r\na=1\r\n"},
                    RemoveRow{"[t]\r\na=1\r\n", "a", false, "[t]\r\na=1\r\n"},
                    RemoveRow{"[s]\r\n\x81\x41=1\r\n", "\x81\x61", false, "[s]\r\n\x81\x41=1\r\n"},
                    RemoveRow{"x\ny\r\n[s]\r\na=1\r\n\r\n", "a", true, "x\ny\r\n[s]\r\n\r\n"},
                    // A section goes with every line up to the next header, odd and blank ones too.
                    RemoveRow{"[s]\r\na=1\r\n;x\r\n\r\n[t]\r\nb=2\r\n", "", true, "[t]\r\nb=2\r\n"},
                    RemoveRow{"[t]\r\nb=2\r\n[s]\r\na=1", "", true, "[t]\r\nb=2\r\n"},
                    RemoveRow{"[s]\r\n[s]\r\na=1\r\n", "", true, "[s]\r\na=1\r\n"},
                    RemoveRow{"x=0\r\n  [s]\r\na=1\r\n\t[t]\r\nb=2\r\n", "", true, "x=0\r\n\t[t]\r\nb=2\r\n"},
                    RemoveRow{"[s]\r\na=1\x81\r\nb=2\r\n", "b", true, "[s]\r\na=1\x81\r\n"},
                    RemoveRow{"[t]\r\n", "", false, "[t]\r\n"}));

// The section ends at the next header, also an indented one: a key asked twice takes no line of the
// section after it.
TEST(DocumentRemoveKeys, stopsAtAnIndentedHeader) {
    Document document("[s]\r\na=1\r\n  [t]\r\na=2\r\n\t[u]\r\nb=3\r\n");
    EXPECT_EQ(document.remove_keys("s", TextList{"a", "a", "b"}), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(hex(document.bytes()), hex("[s]\r\n  [t]\r\na=2\r\n\t[u]\r\nb=3\r\n"));
}

TEST(DocumentRemoveKeys, removesTheFirstRemainingLineOfEachKeyInOnePass) {
    Document document("[s]\r\na=1\r\nb=2\r\nA=3\r\n[t]\r\na=4\r\n");
    EXPECT_EQ(document.remove_keys("s", {"a", "c", "A", "a", "=", ""}),
              (std::vector<bool>{true, false, true, false, false, false}));
    EXPECT_EQ(hex(document.bytes()), hex("[s]\r\nb=2\r\n[t]\r\na=4\r\n"));
    EXPECT_EQ(hex_value(document.value("t", "a")), hex_value("4"));
    EXPECT_EQ(document.remove_keys("absent", {"a"}), std::vector<bool>{false});
}

// The kept lines close up in place: runs of them between removed lines, a removed first and last
// line, a last line without its line break, and the lines of the sections before and after.
TEST(DocumentRemoveKeys, keepsEveryOtherByteWhereverTheRemovedLinesStand) {
    struct Row {
        std::string before;
        TextList keys;
        std::string after;
    };
    for (const Row& r : {
             Row{"[s]\r\na=1\r\nb=2\r\nc=3\r\nd=4", {"a", "c", "d"}, "[s]\r\nb=2\r\n"},
             Row{"x=0\r\n[s]\r\na=1\r\n;\r\nb=2\r\n[t]\r\nb=5\r\n", {"b", "a"}, "x=0\r\n[s]\r\n;\r\n[t]\r\nb=5\r\n"},
             Row{"[s]\r\na=1\r\na=2\r\nb=3\r\na=4\r\n", {"a", "a", "a"}, "[s]\r\nb=3\r\n"},
             Row{"[s]\r\n\x81\x41=1\r\n\x81\x61=2\r\nK=3\r\n", {"\x81\x61", "k"}, "[s]\r\n\x81\x41=1\r\n"},
         }) {
        Document document(r.before);
        document.remove_keys("s", r.keys);
        EXPECT_EQ(hex(document.bytes()), hex(r.after)) << testing::PrintToString(hex(r.before));
        // The document reads its changed bytes, not the lines it had found before.
        EXPECT_EQ(document.section_lines("s"), Document(r.after).section_lines("s"));
    }
}

// Keys longer than the few bytes that turn most lines away at once: the case of their letters, the
// blanks around them and the second bytes of their characters count as they do for a lookup.
TEST(DocumentRemoveKeys, longKeysFoundAsALookupFindsThem) {
    struct Row {
        std::string before;
        std::string key;
        bool removed;
    };
    for (const Row& r : {
             Row{"[s]\r\n2020-06-17 9:05 ABCDEF=1\r\n", "2020-06-17 9:05 abcdef", true},
             Row{"[s]\r\nrecord-number-7=1\r\n", "RECORD-NUMBER-7", true},
             Row{"[s]\r\n \tLong Key Name 12 \t=1\r\n", "  long key name 12", true},
             // Only the bytes between the first eight and the last eight differ, in case or not.
             Row{"[s]\r\nabcdefgh-1-ijklmnop=1\r\n", "abcdefgh-2-ijklmnop", false},
             Row{"[s]\r\nABCDEFGH-X-IJKLMNOP=1\r\n", "abcdefgh-x-ijklmnop", true},
             Row{"[s]\r\nXabcdefghij=1\r\n", "Yabcdefghij", false},
             Row{"[s]\r\nabcdefghij=1\r\n", "bcdefghij", false},
             Row{"[s]\r\nShort=1\r\n", "sHORT", true},
             // 丄 (81 41) and 乤 (81 61): the second byte is part of the character, never folded.
             Row{"[s]\r\nkey-name-\x81\x41=1\r\n", "KEY-NAME-\x81\x41", true},
             Row{"[s]\r\nkey-name-\x81\x41=1\r\n", "key-name-\x81\x61", false},
         }) {
        Document document(r.before);
        EXPECT_EQ(document.remove_keys("s", {r.key}), std::vector<bool>{r.removed})
            << testing::PrintToString(hex(r.key));
        EXPECT_EQ(hex(document.bytes()), hex(r.removed ? "[s]\r\n" : r.before));
    }
}

// Thousands of asked keys among many more lines: each goes, whatever the case it was asked in, and
// every other line stays in its place.
TEST(DocumentRemoveKeys, thousandsOfKeys_eachRemovesItsOwnLine) {
    const test::ManyLines lines = test::every_third_line_asked(6000);
    Document document(lines.before);
    const std::vector<bool> removed = document.remove_keys("s", lines.keys);
    EXPECT_EQ(removed, std::vector<bool>(lines.keys.size(), true));
    EXPECT_TRUE(document.bytes() == lines.after);
}

TEST(Document, hundredThousandKeys_eachFoundWithoutRegardToCase) {
    constexpr int count = 100'000;
    Text bytes = "[s]\r\n";
    for (int i = 0; i < count; ++i) {
        bytes += "key" + std::to_string(i) + "=value" + std::to_string(i) + "\r\n";
    }
    const Document document(std::move(bytes));
    int found = 0;
    for (int i = count - 1; i >= 0; --i) {
        found += document.value("s", "KEY" + std::to_string(i)) == "value" + std::to_string(i) ? 1 : 0;
    }
    EXPECT_EQ(found, count);
}

// Names the file takes as one have one hash, also where a two-byte character stands across the eight
// bytes the hash reads at a time and capitals follow it; a second byte that differs in case is
// another name, found as such through the key index.
TEST(NameHash, sameNameSameHash_aSecondByteIsNeverFolded) {
    struct Pair {
        std::string_view a;
        std::string_view b;
        bool same;
    };
    const Pair pairs[] = {
        {"Key", "kEY", true},
        {"  Padded Key\t", "padded key", true},
        {"abcdefgHIJKLMNOPqrstu", "ABCDEFGhijklmnopQRSTU", true},
        {"abcdefg\x81" "Abc", "ABCDEFG\x81" "ABC", true}, // 0x81 0x41 across the first eight bytes
        {"abcdefg\x81" "Abc", "abcdefg\x81" "abc", false},
        {"\xD6\xD0\xCE\xC4Name12345678", "\xD6\xD0\xCE\xC4NAME12345678", true},
        {"\x81" "A\x81" "A\x81" "A\x81" "A\x81" "A", "\x81" "A\x81" "a\x81" "A\x81" "A\x81" "A", false},
        {"name (2)", "name (3)", false},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " / " + std::string(p.b));
        EXPECT_EQ(same_name(p.a, p.b), p.same);
        if (p.same) {
            EXPECT_EQ(name_hash(p.a), name_hash(p.b));
        }
    }
    // The same through a document's key index (built at the second lookup in a section).
    const Document document(Text("[s]\r\nabcdefg\x81" "Abc=1\r\nabcdefgHIJKLMNOPqrstu=2\r\n"));
    EXPECT_EQ(document.value("s", "ABCDEFGhijklmnopQRSTU"), "2");
    EXPECT_EQ(document.value("s", "ABCDEFG\x81" "ABC"), "1");
    EXPECT_TRUE(document.has_key_index("s"));
    EXPECT_EQ(document.value("s", "abcdefg\x81" "abc"), std::nullopt);
}

// A walk's entries as copies, each with its place among the section's lines.
struct Walked {
    std::string line;
    std::string before_equals;
    std::optional<std::string> value;
    std::size_t place = 0;
    bool operator==(const Walked&) const = default;
};
void PrintTo(const Walked& w, std::ostream* os) {
    *os << w.place << ": " << testing::PrintToString(hex(w.line));
}

Document::VisitEntry gather(std::vector<Walked>& into) {
    return [&into](const Document::EntryLine& entry) {
        into.push_back({std::string(entry.line), std::string(entry.before_equals),
                        entry.value ? std::optional<std::string>(*entry.value) : std::nullopt, entry.place});
    };
}

// A long section walked in two halves gives every line what one walk gives, in order, the values of
// keys met in both halves included: odd lines put among thousands of plain ones, before and after the
// place where the halves meet.
TEST(DocumentHalves, giveEachLineWhatOneWalkGives) {
    const std::vector<std::pair<std::size_t, std::string>> odd{
        {10, "dup=first"}, {9000, "dup=second"},          // a key of the first half again in the second,
        {9050, "dup=third"},                              // and once more
        {20, "Case=first"}, {9100, "cASE=second"},        // the same name in other capitals
        {30, "\x81\x41=upper"}, {9200, "\x81\x61=lower"}, // a second byte is never folded: two names
        {9300, "late=first"}, {9400, "late=second"},      // both in the second half
        {40, "twice=1"}, {50, "twice=2"}, {9500, "twice=3"},
        {60, "no equals"}, {9600, "=empty key"}, {9700, ""}, {9800, "  spaced \t=  value  "},
        {9900, "RECORD 7=again"}, // a plain key of the first half, in capitals
    };
    for (const std::size_t plain : {std::size_t{12000}, std::size_t{100}}) {
        std::string file = "[other]\r\ndup=elsewhere\r\n[s]\r\n";
        for (std::size_t i = 0; i < plain; ++i) {
            for (const auto& [at, line] : odd) {
                if (at * plain / 12000 == i) { // the same places in a short section
                    file += line + "\r\n";
                }
            }
            file += "record " + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
        }
        file += "[after]\r\nrecord 1=after\r\n";
        SCOPED_TRACE(plain);
        const Document document(file);
        std::vector<Walked> at_once;
        document.for_each_entry("s", gather(at_once));
        std::vector<Walked> first;
        std::vector<Walked> second;
        Document(file).for_each_entry_in_halves("s", gather(first), gather(second));
        std::vector<Walked> halves = first;
        halves.insert(halves.end(), second.begin(), second.end());
        EXPECT_EQ(halves, at_once);
        ASSERT_GT(at_once.size(), plain);
        if (plain > 8192) {
            EXPECT_GT(first.size(), at_once.size() / 3); // both halves had lines of their own
            EXPECT_GT(second.size(), at_once.size() / 3);
        } else {
            EXPECT_TRUE(second.empty());
        }
        const auto value_of = [&halves](std::string_view line) {
            const auto found = std::find_if(halves.begin(), halves.end(), [&](const Walked& w) { return w.line == line; });
            return found == halves.end() ? std::optional<std::string>("(no line)") : found->value;
        };
        EXPECT_EQ(value_of("dup=second"), "first");
        EXPECT_EQ(value_of("dup=third"), "first");
        EXPECT_EQ(value_of("cASE=second"), "first");
        EXPECT_EQ(value_of("twice=3"), "1");
        EXPECT_EQ(value_of("RECORD 7=again"), "value 7");
        EXPECT_EQ(value_of("\x81\x61=lower"), "lower");
        EXPECT_EQ(value_of("no equals"), std::nullopt);
    }
}

} // namespace
} // namespace lorvane::profile
