// Subscriptions in the data file: their values, when one is due, the addresses it can hold, adding and
// removing them, and an update merging its list (or storing why it failed) in one write.

#include "store/data_folder.h"
#include "store/link_check.h"
#include "store/subscription.h"
#include "text/gbk.h"
#include "text/hex_print.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>

namespace lorvane {
namespace {

using test::file_of;
using test::hex;

// A list served whole with status 200.
HttpResponse served(std::string body) {
    return HttpResponse{200, Bytes{std::move(body)}, HttpOutcome::completed, 5};
}

// Each test subscribes to this address, which is also the subscription's key in its section of the
// file.
const Text list_address = "https://lists.example/parse.json";
// The moment of the update in the tests: its text as format_timestamp writes it.
const Text now = gbk("2020年6月17日9时5分3秒");

// ---- Values --------------------------------------------------------------------------------------

struct ValueRow {
    const char* label;
    std::string value; // UTF-8
    // Written in UTF-8, like value and error; the test encodes all three to GBK before comparing.
    std::string updated_at;
    // Expected link count, 0 when the count part is missing, not a number or negative.
    std::int64_t links;
    std::string error;
};
void PrintTo(const ValueRow& row, std::ostream* os) {
    *os << row.label;
}

class SubscriptionValue : public testing::TestWithParam<ValueRow> {};

// The address is kept as given, and the value reads as updated_at|links|error. A missing or
// unreadable part becomes empty or 0, and the error takes all of the value after the second '|',
// bars included, as the errorWithBar row shows.
TEST_P(SubscriptionValue, readsAsFarAsItGoes) {
    const Subscription read = parse_subscription(list_address, gbk(GetParam().value));
    EXPECT_EQ(read.address, list_address);
    EXPECT_EQ(hex(read.updated_at), hex(gbk(GetParam().updated_at)));
    EXPECT_EQ(read.links, GetParam().links);
    EXPECT_EQ(hex(read.error), hex(gbk(GetParam().error)));
}

INSTANTIATE_TEST_SUITE_P(
    Values, SubscriptionValue,
    testing::Values(ValueRow{"updated", "2020年6月17日9时5分3秒|12|", "2020年6月17日9时5分3秒", 12, ""},
                    ValueRow{"failedSince", "2020年6月17日|12|超时", "2020年6月17日", 12, "超时"},
                    ValueRow{"neverUpdated", "|0|", "", 0, ""},
                    ValueRow{"neverReached", "|0|连接失败", "", 0, "连接失败"},
                    ValueRow{"errorWithBar", "|0|a|b", "", 0, "a|b"}, ValueRow{"empty", "", "", 0, ""},
                    ValueRow{"dateOnly", "2020年6月17日", "2020年6月17日", 0, ""},
                    ValueRow{"notANumber", "x|many|y", "x", 0, "y"}, ValueRow{"negative", "x|-5|", "x", 0, ""}),
    [](const testing::TestParamInfo<ValueRow>& info) { return std::string(info.param.label); });

// Both bars are always written, even with no date and no error: an empty subscription writes
// "|0|".
TEST(SubscriptionValue, writesDateCountAndError) {
    EXPECT_EQ(hex(format_subscription({list_address, now, 12, gbk("HTTP 404")})),
              hex(gbk("2020年6月17日9时5分3秒|12|HTTP 404")));
    EXPECT_EQ(format_subscription({list_address, {}, 0, {}}), "|0|");
}

// Due only once more than subscription_period_s seconds have passed since updated_at, and at once
// when updated_at is empty or does not parse as a timestamp.
TEST(SubscriptionDue, afterADayOrWhenNeverUpdated) {
    // parse_timestamp gives an optional; now is known to parse, so it is dereferenced without a
    // check.
    const std::time_t updated = *parse_timestamp(now);
    // Only updated_at varies; the address, a count of 3 and no error stay fixed.
    const auto at = [](std::string_view updated_at) { return Subscription{list_address, Text(updated_at), 3, {}}; };
    EXPECT_FALSE(is_due(at(now), updated));
    EXPECT_FALSE(is_due(at(now), updated + subscription_period_s));
    EXPECT_TRUE(is_due(at(now), updated + subscription_period_s + 1));
    EXPECT_TRUE(is_due(at(""), updated));
    EXPECT_TRUE(is_due(at("yesterday"), updated));
}

// An empty result means the address is accepted, and blanks around it do not count against it.
// Another scheme or none is refused, '=' is refused because the address becomes a key, and a
// Ctrl+Z byte is refused.
TEST(SubscriptionAddress, mustBeAWebAddressTheFileCanHoldAsAKey) {
    EXPECT_EQ(subscription_address_problem("https://lists.example/parse.json"), "");
    EXPECT_EQ(subscription_address_problem(" http://lists.example/a "), "");
    EXPECT_EQ(hex(subscription_address_problem("ftp://lists.example/a")),
              hex(gbk("订阅地址须以 http:// 或 https:// 开头。")));
    EXPECT_EQ(hex(subscription_address_problem("lists.example/a")),
              hex(gbk("订阅地址须以 http:// 或 https:// 开头。")));
    EXPECT_EQ(hex(subscription_address_problem("https://lists.example/a?type=json")),
              hex(gbk("订阅地址中不能有“=”:数据文件的键放不下它。")));
    // The literal is split so the 'b' is not read as one more hex digit of the \x1A escape.
    EXPECT_EQ(hex(subscription_address_problem("https://lists.example/a\x1A"
                                               "b")),
              hex(gbk("数据文件放不下这个订阅地址。")));
}

// ---- Adding and removing -------------------------------------------------------------------------

class Subscriptions : public test::DataFolderTest {};

// The first add creates the subscription section after the existing ones, with "|0|": never
// updated, no links. An address differing only in case counts as existing, and one with '=' is
// refused; neither writes, so one subscription is stored.
TEST_F(Subscriptions, addingStoresANewSubscriptionOnce) {
    write_data(file_of({"[可选组合链接]", "甲=https://a.example/"}));
    EXPECT_EQ(add_subscription(file_, list_address), SubscriptionAdded::added);
    EXPECT_EQ(add_subscription(file_, "https://LISTS.example/parse.json"), SubscriptionAdded::exists);
    EXPECT_EQ(add_subscription(file_, "https://lists.example/?a=b"), SubscriptionAdded::refused);
    EXPECT_EQ(hex(data()), hex(file_of({"[可选组合链接]", "甲=https://a.example/", "[链接订阅]",
                                        "https://lists.example/parse.json=|0|"})));
    // Reads the subscriptions back from the file's bytes, as a Document built from them.
    const std::vector<Subscription> stored = stored_subscriptions(profile::Document(data()));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].address, list_address);
}

TEST_F(Subscriptions, addingToAReadOnlyFileFails) {
    write_data(file_of({"[可选组合链接]"}));
    // Mode 0444 leaves the file readable but not writable, so the add must report failed.
    ASSERT_EQ(::chmod(data_file_path().c_str(), 0444), 0);
    EXPECT_EQ(add_subscription(file_, list_address), SubscriptionAdded::failed);
}

// Removing a subscription deletes its entry, each origin naming its address and the mark of a link
// that came from it. Every link and the other subscription's origin stay, and the emptied marks
// section keeps its header line.
TEST_F(Subscriptions, removingOneKeepsItsLinksAndForgetsWhereTheyCameFrom) {
    write_data(file_of({"[可选组合链接]", "甲=https://a.example/", "乙=https://b.example/", "丙=https://c.example/",
                        "[链接订阅]", "https://lists.example/parse.json=2020年6月17日|2|",
                        "https://other.example/x=2020年6月17日|1|", "[链接来源]", "甲=https://lists.example/parse.json",
                        "乙=https://lists.example/parse.json", "丙=https://other.example/x", "[订阅中已移除]",
                        "乙=https://b.example/"}));
    EXPECT_TRUE(remove_subscription(file_, list_address));
    EXPECT_EQ(hex(data()),
              hex(file_of({"[可选组合链接]", "甲=https://a.example/", "乙=https://b.example/", "丙=https://c.example/",
                           "[链接订阅]", "https://other.example/x=2020年6月17日|1|", "[链接来源]",
                           "丙=https://other.example/x", "[订阅中已移除]"})));
}

// ---- Updating ------------------------------------------------------------------------------------

const std::string three_links = R"({"list": [{"name": "甲", "url": "https://a.example/"},
                                             {"name": "乙", "url": "https://b.example/"},
                                             {"name": "丙", "url": "https://c.example/"}]})";

// One write stores the new value (time and count 3), the three links under their listed names, and
// one origin per link. The links section goes after the subscription section because the file did
// not have one.
TEST_F(Subscriptions, aFirstUpdateAddsTheListRemembersWhereEachLinkCameFromInOneWrite) {
    write_data(file_of({"[链接订阅]", "https://lists.example/parse.json=|0|"}));
    const SubscriptionUpdate update = update_subscription(file_, list_address, served(three_links), now);
    EXPECT_TRUE(update.found);
    EXPECT_TRUE(update.written);
    EXPECT_EQ(update.error, "");
    EXPECT_EQ(update.plan.added.size(), 3u);
    EXPECT_EQ(update.listed, 3u);
    const Text expected = file_of({"[链接订阅]", "https://lists.example/parse.json=2020年6月17日9时5分3秒|3|",
                                   "[可选组合链接]", "甲=https://a.example/", "乙=https://b.example/",
                                   "丙=https://c.example/", "[链接来源]", "甲=https://lists.example/parse.json",
                                   "乙=https://lists.example/parse.json", "丙=https://lists.example/parse.json"});
    EXPECT_EQ(hex(data()), hex(expected));
    // Links were added, so content carries the written text: the same bytes the file now holds.
    ASSERT_TRUE(update.content.has_value());
    EXPECT_EQ(hex(*update.content), hex(expected));
}

// Into a list the user keeps: a taken name gets a number as on import; a stored address stays as the
// user stored it, under the name the user gave it.
TEST_F(Subscriptions, anUpdateAddsOnlyNewAddressesUnderFreeNames) {
    // 甲 is taken by another address, so the listed 甲 is stored as "甲 (2)". b.example is already
    // stored as 我的乙, so it is skipped and gets no origin, while listed still counts all three.
    write_data(file_of({"[可选组合链接]", "甲=https://other.example/", "我的乙=https://b.example/", "[链接订阅]",
                        "https://lists.example/parse.json=|0|"}));
    const SubscriptionUpdate update = update_subscription(file_, list_address, served(three_links), now);
    ASSERT_TRUE(update.written);
    EXPECT_EQ(update.plan.skipped, 1);
    EXPECT_EQ(update.listed, 3u);
    EXPECT_EQ(hex(data()),
              hex(file_of({"[可选组合链接]", "甲=https://other.example/", "我的乙=https://b.example/",
                           "甲 (2)=https://a.example/", "丙=https://c.example/", "[链接订阅]",
                           "https://lists.example/parse.json=2020年6月17日9时5分3秒|3|", "[链接来源]",
                           "甲 (2)=https://lists.example/parse.json", "丙=https://lists.example/parse.json"})));
}

// A link the list no longer gives stays, marked; a later list that gives it again unmarks it.
TEST_F(Subscriptions, anUpdateThatDropsALinkKeepsItMarked_andALaterOneThatListsItAgainUnmarksIt) {
    write_data(file_of({"[链接订阅]", "https://lists.example/parse.json=|0|"}));
    ASSERT_TRUE(update_subscription(file_, list_address, served(three_links), now).written);
    const std::string without_b = R"({"list": [{"name": "甲", "url": "https://a.example/"},
                                               {"name": "丙", "url": "https://c.example/"}]})";
    // The list now lacks 乙: nothing is added, 乙 is reported dropped, its link and origin stay, and
    // a mark of 乙 with its address is written. The value takes the new date and count 2.
    const SubscriptionUpdate dropped =
        update_subscription(file_, list_address, served(without_b), gbk("2020年6月18日"));
    ASSERT_TRUE(dropped.written);
    EXPECT_TRUE(dropped.plan.added.empty());
    EXPECT_EQ(hex(dropped.dropped), hex(test::gbk_list({"乙"})));
    EXPECT_FALSE(dropped.content.has_value()); // nothing was added: the list need not be read again
    EXPECT_EQ(hex(data()),
              hex(file_of({"[链接订阅]", "https://lists.example/parse.json=2020年6月18日|2|", "[可选组合链接]",
                           "甲=https://a.example/", "乙=https://b.example/", "丙=https://c.example/", "[链接来源]",
                           "甲=https://lists.example/parse.json", "乙=https://lists.example/parse.json",
                           "丙=https://lists.example/parse.json", "[订阅中已移除]", "乙=https://b.example/"})));
    // A mark matches name and address together: 乙 with another address, or 甲, which is still
    // listed, is not dropped.
    const profile::Document marked(data());
    EXPECT_TRUE(is_dropped_link(marked, gbk("乙"), "https://b.example/"));
    EXPECT_FALSE(is_dropped_link(marked, gbk("乙"), "https://b2.example/"));
    EXPECT_FALSE(is_dropped_link(marked, gbk("甲"), "https://a.example/"));

    // Dropped again: marked once. Listed again: unmarked.
    ASSERT_TRUE(update_subscription(file_, list_address, served(without_b), gbk("2020年6月19日")).dropped.empty());
    // Once 乙 is listed again its mark goes, and its link stays with the same address.
    ASSERT_TRUE(update_subscription(file_, list_address, served(three_links), gbk("2020年6月20日")).written);
    EXPECT_FALSE(is_dropped_link(profile::Document(data()), gbk("乙"), "https://b.example/"));
    EXPECT_EQ(read_entry(link_section(), gbk("乙")), "https://b.example/");
}

// The user renamed a link the subscription added: the update leaves it under its new name and adds
// nothing for its address; the old name's origin, which names no link now, goes.
TEST_F(Subscriptions, aLinkTheUserRenamedIsKept) {
    write_data(file_of({"[可选组合链接]", "甲=https://a.example/", "常用=https://b.example/", "丙=https://c.example/",
                        "[链接订阅]", "https://lists.example/parse.json=2020年6月16日|3|", "[链接来源]",
                        "甲=https://lists.example/parse.json", "乙=https://lists.example/parse.json",
                        "丙=https://lists.example/parse.json"}));
    // The count becomes 3 from the list, although no link was added.
    const SubscriptionUpdate update = update_subscription(file_, list_address, served(three_links), now);
    ASSERT_TRUE(update.written);
    EXPECT_TRUE(update.plan.added.empty());
    EXPECT_TRUE(update.dropped.empty());
    EXPECT_EQ(
        hex(data()),
        hex(file_of({"[可选组合链接]", "甲=https://a.example/", "常用=https://b.example/", "丙=https://c.example/",
                     "[链接订阅]", "https://lists.example/parse.json=2020年6月17日9时5分3秒|3|", "[链接来源]",
                     "甲=https://lists.example/parse.json", "丙=https://lists.example/parse.json"})));
}

// Whatever goes wrong keeps the links and the last successful update, and stores why.
struct FailureRow {
    const char* label;
    // The HTTP answer handed to the update in place of a fetch.
    HttpResponse answer;
    // The error expected after the value's second bar, encoded to GBK by the test.
    std::string error; // UTF-8
};
void PrintTo(const FailureRow& row, std::ostream* os) {
    *os << row.label;
}

class FailedUpdate : public test::DataFolderTest, public testing::WithParamInterface<FailureRow> {};

// Each failing answer leaves links and origins alone and rewrites only the value: the last
// success's date and count, 2020年6月16日|1|, with the error appended. The subscription section is
// last in the file, so the expected text is the earlier part followed by that line.
TEST_P(FailedUpdate, keepsTheLinksAndStoresWhy) {
    const Text before_links = file_of(
        {"[可选组合链接]", "甲=https://a.example/", "[链接来源]", "甲=https://lists.example/parse.json", "[链接订阅]"});
    write_data(before_links + file_of({"https://lists.example/parse.json=2020年6月16日|1|"}));
    const SubscriptionUpdate update = update_subscription(file_, list_address, GetParam().answer, now);
    // Storing the error is itself a write, so written is true even though the update failed.
    EXPECT_TRUE(update.written);
    EXPECT_EQ(hex(update.error), hex(gbk(GetParam().error)));
    EXPECT_TRUE(update.plan.added.empty());
    EXPECT_EQ(hex(data()), hex(before_links + gbk("https://lists.example/parse.json=2020年6月16日|1|") +
                               gbk(GetParam().error) + "\r\n"));
}

// Builds an answer with the given outcome, status, body and cut flag; by default there is no
// status and an empty body.
HttpResponse outcome(HttpOutcome how, long status = 0, std::string body = {}, bool cut = false) {
    return HttpResponse{status, Bytes{std::move(body)}, how, 5, cut};
}

// A connection that breaks after status 200 gets the same error as one refused, whatever body
// arrived. A cut body with 200 gets the 2 MiB error. A page that is no list, and a list whose only
// link has another scheme, both get the no-links error.
INSTANTIATE_TEST_SUITE_P(
    Answers, FailedUpdate,
    testing::Values(
        FailureRow{"timedOut", outcome(HttpOutcome::timed_out), "超时"},
        FailureRow{"refused", outcome(HttpOutcome::connect_failed), "连接失败"},
        FailureRow{"brokenPartWay", outcome(HttpOutcome::failed, 200, "[{\"name\""), "连接失败"},
        FailureRow{"notFound", outcome(HttpOutcome::completed, 404, "missing"), "HTTP 404"},
        FailureRow{"empty", outcome(HttpOutcome::completed, 200), "空响应"},
        FailureRow{"tooLarge", outcome(HttpOutcome::completed, 200, R"({"list": ["https://x.example/")", true),
                   "列表超过 2 MiB"},
        FailureRow{"redirectedTooOften", outcome(HttpOutcome::too_many_redirects, 302), "重定向超过 5 次"},
        FailureRow{"noList", served("<html><title>维护中</title></html>"), "列表中没有链接"},
        FailureRow{"onlyInvalidLinks", served(R"([{"name": "a", "url": "ftp://x.example/"}])"), "列表中没有链接"}),
    [](const testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.label); });

TEST_F(Subscriptions, aSuccessAfterAFailureClearsTheError) {
    // The stored value carries an error; a successful update writes the value again without it.
    write_data(file_of({"[链接订阅]", "https://lists.example/parse.json=2020年6月16日|1|超时"}));
    ASSERT_TRUE(update_subscription(file_, list_address, served(three_links), now).written);
    EXPECT_EQ(hex(read_entry(subscription_section(), list_address)), hex(gbk("2020年6月17日9时5分3秒|3|")));
}

TEST_F(Subscriptions, anUpdateForASubscriptionRemovedMeanwhileWritesNothing) {
    const Text before = file_of({"[可选组合链接]", "甲=https://a.example/", "[链接订阅]"});
    write_data(before);
    // The subscription section exists but has no entry for the address, so the update finds
    // nothing, writes nothing and leaves the file as it was.
    const SubscriptionUpdate update = update_subscription(file_, list_address, served(three_links), now);
    EXPECT_FALSE(update.found);
    EXPECT_FALSE(update.written);
    EXPECT_EQ(hex(data()), hex(before));
}

TEST_F(Subscriptions, aReadOnlyFileWritesNothing) {
    const Text before = file_of({"[链接订阅]", "https://lists.example/parse.json=|0|"});
    write_data(before);
    ASSERT_EQ(::chmod(data_file_path().c_str(), 0444), 0);
    // The file cannot be written, so the update reports no write and no content, and the bytes
    // stay as before.
    const SubscriptionUpdate update = update_subscription(file_, list_address, served(three_links), now);
    EXPECT_FALSE(update.written);
    EXPECT_FALSE(update.content.has_value());
    EXPECT_EQ(hex(data()), hex(before));
}

// ---- What the file keeps beside a link's name goes with the link ----------------------------------

TEST_F(Subscriptions, removingOrReplacingALinkForgetsItsOriginAndItsMark) {
    // Builds a file with the given link lines, followed by an origin and a mark for both 甲 and 乙.
    const auto with = [](std::initializer_list<std::string_view> links) {
        Text file = file_of({"[可选组合链接]"});
        for (const std::string_view link : links) {
            file += gbk(link) + "\r\n";
        }
        return file +
               file_of({"[链接来源]", "甲=https://lists.example/parse.json", "乙=https://lists.example/parse.json",
                        "[订阅中已移除]", "甲=https://a.example/", "乙=https://b.example/"});
    };
    write_data(with({"甲=https://a.example/", "乙=https://b.example/"}));
    // Deleting 甲 deletes its origin and mark as well.
    ASSERT_TRUE(delete_links(file_, test::gbk_list({"甲"})).written);
    // Giving 乙 a new address deletes its origin and mark; both sections keep their header lines,
    // now empty.
    ASSERT_TRUE(write_link(file_, gbk("乙"), "https://b2.example/"));
    EXPECT_EQ(hex(data()), hex(file_of({"[可选组合链接]", "乙=https://b2.example/", "[链接来源]", "[订阅中已移除]"})));

    write_data(with({"甲=https://a.example/"}));
    // Once all links are deleted, the origin and mark sections go as well, headers included, and
    // the file is empty.
    ASSERT_TRUE(delete_all_links(file_));
    EXPECT_EQ(data(), "");
}

// The sections are found as the file reads them: an indented header, or one whose "]" is missing, is
// a header all the same.
TEST_F(Subscriptions, oddHeadersOfTheSectionsBesideTheLinksAreFoundToo) {
    // One header is indented and has no closing bracket, and another is indented. Deleting 甲 still
    // clears the entries under both, and their header lines stay as written.
    write_data(file_of({"[可选组合链接]", "甲=https://a.example/", " \t[链接来源",
                        "甲=https://lists.example/parse.json", "  [订阅中已移除]", "甲=https://a.example/"}));
    ASSERT_TRUE(delete_links(file_, test::gbk_list({"甲"})).written);
    EXPECT_EQ(hex(data()), hex(file_of({"[可选组合链接]", " \t[链接来源", "  [订阅中已移除]"})));
}

} // namespace
} // namespace lorvane
