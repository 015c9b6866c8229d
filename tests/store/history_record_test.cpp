// The history value format: what an opening writes, and how a stored value splits into title and
// address, for records of this version and of older ones.

#include "store/history_record.h"
#include "text/gbk.h"
#include "text/hex_print.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

using test::hex;

TEST(HistoryValue, addressBarsWrittenAsPercent7C_andReadBackWhole) {
    const Text value = history_value(gbk("片名 | 站点"), "http://a.test/x?a=1|2");
    EXPECT_EQ(hex(value), hex(gbk("片名 | 站点") + "|http://a.test/x?a=1%7C2"));
    const HistoryRecord record = history_record("k", value);
    EXPECT_EQ(hex(record.title), hex(gbk("片名 | 站点")));
    EXPECT_EQ(record.address, "http://a.test/x?a=1%7C2");
}

// A page can name itself with megabytes; the record keeps the first 1,000 bytes of its title, whole
// characters only, and the address always whole.
TEST(HistoryValue, longTitle_cutAtACharacterBoundary_addressWhole) {
    const Text address = "http://v.test/" + std::string(3000, 'p');
    const Text ascii = history_value(std::string(16 * 1024 * 1024, 't'), address);
    EXPECT_EQ(ascii, std::string(1000, 't') + "|" + address);

    // 999 ASCII bytes, then a two-byte character that would end at byte 1,001.
    const Text cut = history_value(std::string(999, 't') + gbk("中中"), address);
    EXPECT_EQ(hex(cut), hex(std::string(999, 't') + "|" + address));
    const HistoryRecord record = history_record("k", cut);
    EXPECT_EQ(record.title, std::string(999, 't'));
    EXPECT_EQ(record.address, address);
}

struct SplitCase {
    const char* name;
    std::string value; // UTF-8 here, GBK in the record
    std::string title;
    std::string address;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class HistorySplit : public testing::TestWithParam<SplitCase> {};

TEST_P(HistorySplit, atTheBarBeforeTheAddress) {
    const HistoryRecord record = history_record("k", gbk(GetParam().value));
    EXPECT_EQ(hex(record.title), hex(gbk(GetParam().title)));
    EXPECT_EQ(hex(record.address), hex(gbk(GetParam().address)));
}

INSTANTIATE_TEST_SUITE_P(
    Values, HistorySplit,
    testing::Values(
        // Older versions wrote an address's own "|" as it stood.
        SplitCase{"oldAddressWithBar", "片名 | 站点|http://a.test/x?a=1|2", "片名 | 站点", "http://a.test/x?a=1|2"},
        SplitCase{"oldHttpsAddressWithBars", "t|https://a.test/?a=|b|c", "t", "https://a.test/?a=|b|c"},
        SplitCase{"titleHoldingAnAddress", "see|http://x.test/ now|http://a.test/", "see|http://x.test/ now",
                  "http://a.test/"},
        SplitCase{"noAddressAfterAnyBar", "a|b|c", "a|b", "c"},
        SplitCase{"noBar", "http://a.test/", "", "http://a.test/"},
        SplitCase{"emptyTitle", "|http://a.test/", "", "http://a.test/"}, SplitCase{"empty", "", "", ""},
        // 瓅 is 0x8D 0x7C in GBK: its second byte is no separator.
        SplitCase{"barAsSecondByte", "瓅|http://a.test/", "瓅", "http://a.test/"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace lorvane
