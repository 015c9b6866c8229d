// The results per video site in "播放检测" beside the last result in "链接检测": their exact form in the
// file, the ranking they give, and the history record that stands in for a pasted address.

#include "store/data_folder.h"
#include "store/play_check.h"
#include "store/profile.h"
#include "text/gbk.h"
#include "text/hex_print.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

using test::file_of;
using test::hex;

// Each test writes the whole data file with write_data, passes file_ to the store functions, and
// compares data() with the expected bytes.
class PlayCheckStore : public test::DataFolderTest {};

TEST_F(PlayCheckStore, resultsGoPerSiteAndAsTheLastResult_inOneWrite_exactly) {
    // 甲 starts with a stale result in 链接检测, which the store must replace rather than add beside.
    write_data(file_of({"[可选组合链接]", "甲=http://a/?u=", "乙=http://b/?u=", "丙=http://c/?u=", "[链接检测]",
                        "甲=7|正常|旧"}));
    const std::vector<CheckToStore> checks{
        {gbk("甲"), "http://a/?u=", "v.qq.com", {812, gbk("正常"), gbk("2026年12月12日9时5分3秒")}},
        {gbk("乙"), "http://b/?u=", "v.qq.com", {-1, gbk("无视频(解析失败)"), gbk("2026年12月12日9时5分4秒")}},
        // Re-addressed meanwhile: its late result stands for no link.
        {gbk("丙"), "http://old/?u=", "v.qq.com", {5, gbk("正常"), gbk("2026年12月12日9时5分4秒")}},
        // Checked against no site (nothing pasted, no history): the last result only.
        {gbk("丙"), "http://c/?u=", "", {40, gbk("正常(仅连通)"), gbk("2026年12月12日9时5分5秒")}},
    };
    const StoredChecks stored = store_checks(file_, checks);
    EXPECT_TRUE(stored.written);
    // One flag per check, in the order given, telling whether its result was stored.
    EXPECT_EQ(stored.kept, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(hex(data()), hex(file_of({"[可选组合链接]", "甲=http://a/?u=", "乙=http://b/?u=", "丙=http://c/?u=",
                                        "[链接检测]", "甲=812|正常|2026年12月12日9时5分3秒",
                                        "乙=-1|无视频(解析失败)|2026年12月12日9时5分4秒",
                                        "丙=40|正常(仅连通)|2026年12月12日9时5分5秒", "[播放检测]",
                                        "甲@v.qq.com=812|正常|2026年12月12日9时5分3秒",
                                        "乙@v.qq.com=-1|无视频(解析失败)|2026年12月12日9时5分4秒"})));
}

TEST_F(PlayCheckStore, aLinkThatGoesOrTakesAnotherAddressLosesItsSiteResults_otherNamesKeepTheirs) {
    // 甲乙 shares the start 甲, so removing 甲's lines by the prefix "甲@" must leave 甲乙's line in
    // place.
    write_data(file_of({"[可选组合链接]", "甲=http://a/", "甲乙=http://ab/", "丙=http://c/", "[播放检测]",
                        "甲@v.qq.com=5|正常|t", "甲@www.iqiyi.com=-1|超时|t", "甲乙@v.qq.com=6|正常|t",
                        "丙@v.qq.com=7|正常|t"}));
    ASSERT_TRUE(write_link(file_, gbk("甲"), "http://a2/"));
    EXPECT_EQ(hex(data()), hex(file_of({"[可选组合链接]", "甲=http://a2/", "甲乙=http://ab/", "丙=http://c/",
                                        "[播放检测]", "甲乙@v.qq.com=6|正常|t", "丙@v.qq.com=7|正常|t"})));
    // Deleting a link also deletes its site results.
    ASSERT_TRUE(delete_links(file_, {gbk("丙")}).written);
    EXPECT_EQ(hex(data()), hex(file_of({"[可选组合链接]", "甲=http://a2/", "甲乙=http://ab/", "[播放检测]",
                                        "甲乙@v.qq.com=6|正常|t"})));
    // With every link gone the file ends up empty, so the site results and their section header go
    // as well.
    ASSERT_TRUE(delete_all_links(file_));
    EXPECT_EQ(data(), "");
}

TEST(PlayCheckRanking, playsFastestFirst_thenOnlyAnswered_thenUnchecked_thenFailed_tiesInListOrder) {
    const auto plays = [](std::int64_t ms) { return LinkCheckResult{ms, gbk("正常"), "t"}; };
    const std::vector<std::optional<LinkCheckResult>> results{
        LinkCheckResult{-1, gbk("超时"), "t"},         // 0 failed
        std::nullopt,                                  // 1 unchecked
        plays(900),                                    // 2
        LinkCheckResult{30, gbk("正常(仅连通)"), "t"}, // 3 only answered
        plays(120),                                    // 4
        LinkCheckResult{-1, gbk("无视频"), "t"},       // 5 failed
        std::nullopt,                                  // 6 unchecked
        plays(120),                                    // 7 same time as 4
    };
    // Results with the verdict 正常 come first by milliseconds, fastest first, with 4 before 7 at
    // 120 by list order. Then come 正常(仅连通), then the unchecked (nullopt), then the failed (-1),
    // each group in list order.
    EXPECT_EQ(rank_results(results), (std::vector<std::size_t>{4, 7, 2, 3, 1, 6, 0, 5}));
    EXPECT_TRUE(rank_results({}).empty());
}

TEST(PlayCheckStatus, showsTheVerdictAndTheTime) {
    // A time of 0 or more shows the verdict and the milliseconds; -1 shows "失败" and the verdict;
    // no result shows nothing.
    EXPECT_EQ(hex(check_status_text(LinkCheckResult{812, gbk("正常"), "t"})), hex(gbk("正常 812毫秒")));
    EXPECT_EQ(hex(check_status_text(LinkCheckResult{40, gbk("正常(仅连通)"), "t"})), hex(gbk("正常(仅连通) 40毫秒")));
    EXPECT_EQ(hex(check_status_text(LinkCheckResult{-1, gbk("无视频(解析失败)"), "t"})),
              hex(gbk("失败 无视频(解析失败)")));
    EXPECT_EQ(check_status_text(std::nullopt), "");
}

TEST(PlayCheckSite, eachNameGetsItsResultForTheSite_orTheLastResultWithoutASite) {
    const profile::Document document(file_of({"[链接检测]", "甲=5|正常|t", "[播放检测]", "甲@v.qq.com=-1|无视频|t",
                                              "乙@v.qq.com=8|正常|t", "乙@www.iqiyi.com=9|正常|t", "丙@v.qq.com=odd"}));
    const TextList names{gbk("甲"), gbk("乙"), gbk("丙"), gbk("丁")};
    // One entry per name, in order: 丙's value "odd" does not parse and counts as no result, and 丁
    // has no line at all.
    const auto on_site = site_results(document, names, "v.qq.com");
    ASSERT_EQ(on_site.size(), 4u);
    EXPECT_EQ(on_site[0]->milliseconds, -1);
    EXPECT_EQ(on_site[1]->milliseconds, 8);
    EXPECT_FALSE(on_site[2]);
    EXPECT_FALSE(on_site[3]);
    EXPECT_FALSE(site_results(document, names, "www.youku.com")[1]);
    // An empty site reads 链接检测 instead, where 乙 has nothing.
    const auto last = site_results(document, names, "");
    EXPECT_EQ(last[0]->milliseconds, 5);
    EXPECT_FALSE(last[1]);
}

TEST(PlayCheckSite, aResultCountsForADay) {
    const std::time_t now = 1'800'000'000;
    const auto at = [](std::time_t t) { return std::optional(LinkCheckResult{5, gbk("正常"), format_timestamp(t)}); };
    // The window is half open: 86399 seconds old counts, 86400 does not. A time after now, or a
    // stamp that does not parse, never counts.
    EXPECT_TRUE(checked_within(at(now), now, 86400));
    EXPECT_TRUE(checked_within(at(now - 86399), now, 86400));
    EXPECT_FALSE(checked_within(at(now - 86400), now, 86400));
    EXPECT_FALSE(checked_within(at(now + 60), now, 86400)); // a clock set back since
    EXPECT_FALSE(checked_within(LinkCheckResult{5, gbk("正常"), "odd"}, now, 86400));
    EXPECT_FALSE(checked_within(std::nullopt, now, 86400));
}

TEST(PlayCheckHistory, theNewestRecordByItsMomentStandsIn_notTheLastLine) {
    // The keys' figures are not padded: "9时" sorts after "10时" as text.
    const profile::Document document(
        file_of({"[历史记录]", "2026年12月12日10时0分0秒=山海情 | 腾讯视频|https://v.qq.com/x/new.html",
                 "2026年12月12日9时0分0秒=旧|https://www.iqiyi.com/old.html", "[可选组合链接]", "甲=http://a/"}));
    // Keys are compared as moments, so 10时 is newer than 9时. The address is what follows the
    // value's last '|', since the title itself holds " | ".
    EXPECT_EQ(newest_history_address(document), "https://v.qq.com/x/new.html");
    // A file without 历史记录 gives an empty address.
    EXPECT_EQ(newest_history_address(profile::Document(file_of({"[可选组合链接]", "甲=http://a/"}))), "");
}

} // namespace
} // namespace lorvane
