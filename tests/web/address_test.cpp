// The address a combine opens: the pasted text read for its address, and a link's address taking it.

#include "text/gbk.h"
#include "text/hex_print.h"
#include "web/address.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace lorvane {
namespace {

using test::hex;

// Table-driven tests for the address helpers: finding the address in pasted text, placing it into
// a link, percent-encoding, telling a plain web address, its scheme and its host. Pasted text and
// expected addresses are written in UTF-8 and turned into GBK with gbk() before the call, since
// the functions take the program's GBK text. Each parameterised suite names its generated tests
// after the row's name field, so names must be unique and valid test names.
struct PastedCase {
    const char* name;
    std::string pasted; // UTF-8 here, GBK as pasted
    std::string address;
};

// gtest picks this overload for the parameter type in failure messages, so a failing row shows its
// name instead of raw GBK bytes.
void PrintTo(const PastedCase& c, std::ostream* os) {
    *os << c.name;
}

class PastedText : public testing::TestWithParam<PastedCase> {};

// Both sides go through hex, so a mismatch prints bytes rather than GBK text a terminal would
// garble.
TEST_P(PastedText, givesTheAddressItStandsFor) {
    EXPECT_EQ(hex(address_in_pasted_text(gbk(GetParam().pasted))), hex(gbk(GetParam().address)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PastedText,
    testing::Values(
        PastedCase{"plainAddress", "https://v.qq.com/x/a.html", "https://v.qq.com/x/a.html"},
        PastedCase{"blanksAndLineBreaksAtBothEnds", " \t\r\nhttps://v.qq.com/x/a.html \r\n",
                   "https://v.qq.com/x/a.html"},
        PastedCase{"shareText", "【腾讯视频】《山海情》第1集 https://v.qq.com/x/cover/abc.html 复制这段话打开",
                   "https://v.qq.com/x/cover/abc.html"},
        PastedCase{"shareTextEndsAtChinese", "看这个https://m.iqiyi.com/v_1.html复制打开",
                   "https://m.iqiyi.com/v_1.html"},
        PastedCase{"shareTextEndsAtLineBreak", "标题\nhttp://a.test/x?a=1&b=2\n第二行", "http://a.test/x?a=1&b=2"},
        PastedCase{"firstOfTwoAddresses", "甲 https://a.test/1 乙 http://b.test/2", "https://a.test/1"},
        PastedCase{"httpBeforeHttps", "x http://a.test/ y https://b.test/", "http://a.test/"},
        // Text that begins with the address is used whole, blanks inside and all.
        PastedCase{"beginsWithAddress", "https://a.test/x y", "https://a.test/x y"},
        PastedCase{"noAddress", "  just words  ", "just words"},
        PastedCase{"capitalSchemeIsNoAddress", "see HTTP://A.TEST/", "see HTTP://A.TEST/"},
        PastedCase{"onlyBlanks", " \r\n ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct CombineCase {
    const char* name;
    std::string link;
    std::string address;
    std::string combined;
};

void PrintTo(const CombineCase& c, std::ostream* os) {
    *os << c.name;
}

class CombineAddress : public testing::TestWithParam<CombineCase> {};

TEST_P(CombineAddress, placesTheAddressWhereTheLinkAsks) {
    EXPECT_EQ(combine_address(GetParam().link, GetParam().address), GetParam().combined);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CombineAddress,
    testing::Values(
        CombineCase{"atTheEnd", "https://jx.test/?url=", "https://v.test/a?b=1",
                    "https://jx.test/?url=https://v.test/a?b=1"},
        CombineCase{"atUrl", "https://jx.test/play/{url}/hd", "https://v.test/a",
                    "https://jx.test/play/https://v.test/a/hd"},
        CombineCase{"atUrlEncoded", "https://jx.test/?v={url_encoded}&hd=1", "https://v.test/a?b=1 c",
                    "https://jx.test/?v=https%3A%2F%2Fv.test%2Fa%3Fb%3D1%20c&hd=1"},
        CombineCase{
            "bothAndTwice", "https://jx.test/{url}?e={url_encoded}&again={url}", "http://v.test/~x_y-z.1",
            "https://jx.test/http://v.test/~x_y-z.1?e=http%3A%2F%2Fv.test%2F~x_y-z.1&again=http://v.test/~x_y-z.1"},
        CombineCase{"emptyAddressInPlaceholder", "https://jx.test/{url}/x", "", "https://jx.test//x"}),
    [](const auto& info) { return std::string(info.param.name); });

// GBK input is turned into UTF-8 before encoding; letters, digits and -._~ stay, anything else, %
// included, becomes % and two capital hex digits.
TEST(PercentEncoded, gbkText_encodedAsUtf8Bytes) {
    EXPECT_EQ(percent_encoded(gbk("中文 a-b")), "%E4%B8%AD%E6%96%87%20a-b");
    EXPECT_EQ(percent_encoded("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percent_encoded("%/?#&="), "%25%2F%3F%23%26%3D");
}

// Addresses the program acts on without the user looking at them first: a web scheme in small letters,
// something after it, and not one blank or control character; GBK's bytes are no control characters.
TEST(PlainWebAddress, onlyWholeWebAddressesWithoutBlanksOrControls) {
    const std::vector<std::pair<std::string, bool>> rows = {
        {"https://v.qq.com/x/cover/abc.html", true},
        {"http://a.test/?q=1&r=%E4", true},
        {"http://a", true},
        {gbk("https://v.test/中文"), true},
        {"https://", false},
        {"http://", false},
        {"", false},
        {"HTTPS://A.TEST/", false},
        {"ftp://a.test/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {" https://a.test/", false},
        {"https://a.test/ b", false},
        {"https://a.test/\tb", false},
        {"https://a.test/\n", false},
        {std::string("https://a.test/\0b", 17), false},
        {"https://a.test/\x1b[0m", false},
        {"https://a.test/\x7f", false},
        {gbk("看 https://a.test/"), false},
    };
    for (const auto& [address, plain] : rows) {
        EXPECT_EQ(is_plain_web_address(address), plain) << testing::PrintToString(hex(address));
    }
}

TEST(WebScheme, smallLettersOnly) {
    EXPECT_TRUE(begins_with_web_scheme("http://"));
    EXPECT_TRUE(begins_with_web_scheme("https://a"));
    EXPECT_FALSE(begins_with_web_scheme("HTTP://a"));
    EXPECT_FALSE(begins_with_web_scheme("http:/a"));
    EXPECT_FALSE(begins_with_web_scheme(" http://a"));
}

// The site a check result is kept under.
TEST(AddressHost, isTheHostInSmallLetters_withoutUserAndPort) {
    // The host is lowercased and stripped of user, password, port, path, query and fragment; IPv6
    // literals keep their brackets, a # ends the host before a later @, and no web scheme gives
    // empty text.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://v.qq.com/x/cover/abc.html", "v.qq.com"},
        {"http://WWW.IQIYI.COM", "www.iqiyi.com"},
        {"https://user:pw@m.youku.com:8443/v?id=1#t", "m.youku.com"},
        {"http://127.0.0.1:8080?x=1", "127.0.0.1"},
        {"http://[::1]:8080/a", "[::1]"},
        {"http://[::1]/a", "[::1]"},
        {"https://a.example#x@evil", "a.example"},
        {"ftp://v.qq.com/", ""},
        {"v.qq.com/x.html", ""},
        {"", ""},
    };
    for (const auto& [address, host] : cases) {
        EXPECT_EQ(address_host(address), host) << address;
    }
}

} // namespace
} // namespace lorvane
