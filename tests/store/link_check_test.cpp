// The link check results in "链接检测" and the link writes that keep them in step: replacing,
// removing and sorting links, each in one write of the data file.

#include "store/data_folder.h"
#include "store/link_check.h"
#include "store/profile.h"
#include "text/gbk.h"
#include "text/hex_print.h"

#include <gtest/gtest.h>

#include <ostream>

namespace lorvane {
namespace {

using test::file_of;
using test::hex;

// One row of the parse table: valid false means parse_link_check gives no value, and the other
// fields then go unchecked; value, reason and checked_at are written as UTF-8 and turned into GBK
// before use.
struct ParseCase {
    const char* name;
    std::string value; // UTF-8
    bool valid;
    std::int64_t milliseconds;
    std::string reason; // UTF-8
    std::string checked_at;
};

// Names a failing row by its name in the test output instead of printing every field.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkCheckValue : public testing::TestWithParam<ParseCase> {};

// Rows that parse must also format back to the very bytes they came from, so a result read and
// rewritten never changes the file.
TEST_P(LinkCheckValue, readsAsStoredOrCountsAsUnchecked) {
    const ParseCase& c = GetParam();
    const std::optional<LinkCheckResult> result = parse_link_check(gbk(c.value));
    ASSERT_EQ(result.has_value(), c.valid);
    if (c.valid) {
        EXPECT_EQ(result->milliseconds, c.milliseconds);
        EXPECT_EQ(hex(result->reason), hex(gbk(c.reason)));
        EXPECT_EQ(hex(result->checked_at), hex(gbk(c.checked_at)));
        // What is read writes back as it was.
        EXPECT_EQ(hex(format_link_check(*result)), hex(gbk(c.value)));
    }
}

// A stored result needs a figure, a non-empty reason and two bars; only the stamp may be empty, as
// in no_stamp, while empty, one_bar, no_figure, words and no_reason all read as unchecked.
INSTANTIATE_TEST_SUITE_P(
    Values, LinkCheckValue,
    testing::Values(
        ParseCase{"alive", "123|正常|2026年12月11日9时5分3秒", true, 123, "正常", "2026年12月11日9时5分3秒"},
        ParseCase{"failed", "-1|连接失败|2026年12月11日9时5分3秒", true, -1, "连接失败", "2026年12月11日9时5分3秒"},
        ParseCase{"status", "-1|HTTP 404|x", true, -1, "HTTP 404", "x"},
        ParseCase{"no_stamp", "0|正常|", true, 0, "正常", ""}, ParseCase{"empty", "", false, 0, "", ""},
        ParseCase{"one_bar", "12|正常", false, 0, "", ""}, ParseCase{"no_figure", "|正常|x", false, 0, "", ""},
        ParseCase{"words", "fast|正常|x", false, 0, "", ""}, ParseCase{"no_reason", "12||x", false, 0, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class LinkCheckStore : public test::DataFolderTest {};

TEST_F(LinkCheckStore, replacingAnAddressDropsItsResult_keepingTheSameAddressKeepsIt) {
    write_data(
        file_of({"[可选组合链接]", "甲=http://a/", "乙=http://b/", "[链接检测]", "甲=5|正常|t", "乙=-1|超时|t"}));
    ASSERT_TRUE(write_link(file_, gbk("甲"), "http://a/"));
    ASSERT_TRUE(write_link(file_, gbk("乙"), "http://b2/"));
    EXPECT_EQ(hex(data()),
              hex(file_of({"[可选组合链接]", "甲=http://a/", "乙=http://b2/", "[链接检测]", "甲=5|正常|t"})));
}

// The 丙 result has no link beside it, so writing 丙 removes it and leaves only the 链接检测 header.
TEST_F(LinkCheckStore, aNewLinkDoesNotInheritALeftoverResult) {
    write_data(file_of({"[可选组合链接]", "[链接检测]", "丙=5|正常|t"}));
    ASSERT_TRUE(write_link(file_, gbk("丙"), "http://c/"));
    EXPECT_EQ(hex(data()), hex(file_of({"[可选组合链接]", "丙=http://c/", "[链接检测]"})));
}

TEST_F(LinkCheckStore, removingLinksTakesTheirResults_butNotWhileAnotherLinkHasTheName) {
    write_data(file_of({"[可选组合链接]", "甲=http://a/", "乙=http://b/", "乙=http://b2/", "丙=http://c/", "[链接检测]",
                        "甲=5|正常|t", "乙=6|正常|t", "丙=7|正常|t"}));
    const RemovalResult result = delete_links(file_, test::gbk_list({"甲", "乙", "丁"}));
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.removed, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(hex(data()), hex(file_of({"[可选组合链接]", "乙=http://b2/", "丙=http://c/", "[链接检测]", "乙=6|正常|t",
                                        "丙=7|正常|t"})));
    // Once no links remain, nothing is left in this file, and the data file becomes empty.
    ASSERT_TRUE(delete_all_links(file_));
    EXPECT_EQ(data(), "");
}

// Removing other links keeps the default link the same link: the stored index follows it. When the
// default link itself goes, the index stays and the selector's clamping rule decides.
TEST_F(LinkCheckStore, removingLinksKeepsTheDefaultOnItsLink) {
    // Rows run on the links 甲 乙 丙 丁 戊 at 0 to 4. For example, with 3 stored (丁) and 乙 removed, 丁
    // moves to 2; with 5 stored (one past the end, showing 戊) and 甲 removed, 戊 sits at 3.
    struct Row {
        const char* stored; // "默认选中项", nullptr for none
        std::vector<const char*> removed;
        const char* after; // nullptr: no selector section
    };
    const Row rows[] = {
        {"3", {"乙"}, "2"},           {"4", {"甲", "丙"}, "2"}, {"3", {"戊"}, "3"},
        {"1", {"乙"}, "1"},           {"-1", {"甲"}, "-1"},      {nullptr, {"甲"}, nullptr},
        {nullptr, {"乙"}, nullptr},   {"9", {"甲"}, "9"},        {"5", {"甲"}, "3"}, // one past the end shows the last
        {"2", {"odd"}, "2"},
    };
    // Each row starts from freshly written data, so rows do not affect one another.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.stored ? row.stored : "none") + " after removing " + row.removed.front());
        const Text links = file_of({"[可选组合链接]", "甲=http://a/", "乙=http://b/", "丙=http://c/", "丁=http://d/", "戊=http://e/"});
        const auto selector = [](const char* index) {
            return index ? file_of({"[组合框配置]"}) + gbk("默认选中项=") + index + "\r\n" : Text();
        };
        write_data(links + selector(row.stored));
        TextList names;
        for (const char* name : row.removed) {
            names.push_back(gbk(name));
        }
        const RemovalResult result = delete_links(file_, names);
        // Removing the absent name "odd" changes nothing, so only that row may leave written
        // false; its stored index stays 2.
        ASSERT_TRUE(result.written || std::string(row.removed.front()) == "odd");
        // Builds the expected link section from the UTF-8 literals, keeping in their original
        // order the links whose name before "=" was not removed.
        Text kept = file_of({"[可选组合链接]"});
        for (const char* link : {"甲=http://a/", "乙=http://b/", "丙=http://c/", "丁=http://d/", "戊=http://e/"}) {
            const std::string name = Text(link).substr(0, Text(link).find('='));
            if (std::none_of(row.removed.begin(), row.removed.end(), [&](const char* r) { return name == r; })) {
                kept += gbk(link) + "\r\n";
            }
        }
        EXPECT_EQ(hex(data()), hex(kept + selector(row.after)));
    }
}

// A result is dropped when the stored address differs or, as for 乙, no link has the name; the
// matching call creates 链接检测 with the 甲 result.
TEST_F(LinkCheckStore, aResultIsStoredOnlyForTheLinkAsItWasChecked) {
    write_data(file_of({"[可选组合链接]", "甲=http://a/"}));
    const LinkCheckResult alive{42, gbk("正常"), "t"};
    EXPECT_EQ(store_link_check(file_, gbk("甲"), "http://other/", alive), CheckStored::dropped);
    EXPECT_EQ(store_link_check(file_, gbk("乙"), "", alive), CheckStored::dropped);
    EXPECT_EQ(hex(data()), hex(file_of({"[可选组合链接]", "甲=http://a/"})));
    EXPECT_EQ(store_link_check(file_, gbk("甲"), "http://a/", alive), CheckStored::written);
    EXPECT_EQ(hex(data()), hex(file_of({"[可选组合链接]", "甲=http://a/", "[链接检测]", "甲=42|正常|t"})));
}

// An empty selected means the file holds no selector section; selected_after is the index written
// once the links are sorted.
struct SortCase {
    const char* name;
    std::string selected; // the stored index, "" for none
    std::string selected_after;
};

void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkSort : public test::DataFolderTest, public testing::WithParamInterface<SortCase> {};
class LinkSortPlaces : public test::DataFolderTest {};

// Rows 0..5: slow 甲, failed 乙, unchecked 丙, fast 丁, a line without "=", failed 戊. The links move
// among the places links held; the line without "=" keeps its place.
TEST_P(LinkSort, aliveBySpeed_thenUnchecked_thenFailed_andTheSelectorFollowsItsLink) {
    const SortCase& c = GetParam();
    Text selector;
    if (!c.selected.empty()) {
        selector = file_of({"[组合框配置]"}) + gbk("默认选中项=") + c.selected + "\r\n";
    }
    // 丙=oops does not parse, so 丙 sorts as unchecked.
    const Text results =
        file_of({"[链接检测]", "甲=900|正常|t", "乙=-1|超时|t", "丁=30|正常|t", "戊=-1|HTTP 500|t", "丙=oops"});
    write_data(file_of({"[可选组合链接]", "甲=http://a/", "乙=http://b/", "丙=http://c/", "丁=http://d/", "odd line",
                        "戊=http://e/"}) +
               selector + results);
    // Sorted order: 丁 (30 ms), 甲 (900 ms), 丙, then 乙 and 戊 in their old order, filling rows 0, 1,
    // 2, 3 and 5. For example, index 1 (乙) becomes 3, and index 6, one past the end showing 戊,
    // becomes 5.
    ASSERT_TRUE(sort_links_by_check(file_));
    const Text sorted = file_of(
        {"[可选组合链接]", "丁=http://d/", "甲=http://a/", "丙=http://c/", "乙=http://b/", "odd line", "戊=http://e/"});
    const Text selector_after = file_of({"[组合框配置]"}) + gbk("默认选中项=") + c.selected_after + "\r\n";
    // With no selector stored, the first link 甲 was shown, so a new selector section holding 甲's
    // new index is added after the results; a stored one stays where it was, before them.
    EXPECT_EQ(hex(data()), hex(sorted + (c.selected.empty() ? results + selector_after : selector_after + results)));
    // Sorted already: nothing more to write.
    const Text once = data();
    ASSERT_TRUE(sort_links_by_check(file_));
    EXPECT_EQ(hex(data()), hex(once));
}

INSTANTIATE_TEST_SUITE_P(Selections, LinkSort,
                         testing::Values(SortCase{"first", "0", "1"}, SortCase{"failed_one", "1", "3"},
                                         SortCase{"fast_one", "3", "0"}, SortCase{"odd_line", "4", "4"},
                                         SortCase{"none_stored_shows_the_first", "", "1"},
                                         SortCase{"past_the_end_shows_the_first", "9", "1"},
                                         SortCase{"one_past_shows_the_last", "6", "5"},
                                         SortCase{"none_selected_stays", "-1", "-1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A blank line that closes the section stays after the links: moved in between them, it would be an
// empty item in the selector.
TEST_F(LinkSortPlaces, aBlankLineClosingTheSectionStaysAfterTheLinks) {
    // 乙 (alive) goes before 甲 (failed) and the blank line stays after both. With no selector
    // stored, 甲 was shown at 0, so a selector holding 1 is added at the end.
    write_data(file_of({"[可选组合链接]", "甲=http://a/", "乙=http://b/", "", "[链接检测]", "甲=-1|超时|t", "乙=5|正常|t"}));
    ASSERT_TRUE(sort_links_by_check(file_));
    EXPECT_EQ(hex(data()), hex(file_of({"[可选组合链接]", "乙=http://b/", "甲=http://a/", "", "[链接检测]",
                                        "甲=-1|超时|t", "乙=5|正常|t", "[组合框配置]"}) +
                               gbk("默认选中项=1\r\n")));
}

// section_lines gives the lines between a header and the next one without their line ends, and
// nullopt for a missing section. Each rewritten line ends in CR LF, so an unended last line or a
// header standing alone gains one.
TEST(SectionLines, areRewrittenInPlace_endingEachLine) {
    profile::Document document(Text("[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n[c]\r\nlast=9"));
    EXPECT_EQ(document.section_lines("a"), (TextList{"x=1", "y=2"}));
    EXPECT_EQ(document.section_lines("missing"), std::nullopt);
    ASSERT_TRUE(document.replace_section_lines("a", {"y=2", "x=1"}));
    ASSERT_TRUE(document.replace_section_lines("c", {"last=9", "new=1"}));
    EXPECT_EQ(document.bytes(), "[a]\r\ny=2\r\nx=1\r\n[b]\r\nz=3\r\n[c]\r\nlast=9\r\nnew=1\r\n");
    profile::Document header_only(Text("[a]"));
    ASSERT_TRUE(header_only.replace_section_lines("a", {"k=v"}));
    EXPECT_EQ(header_only.bytes(), "[a]\r\nk=v\r\n");
}

} // namespace
} // namespace lorvane
