#include "store/link_exchange.h"

#include "store/data_file.h"
#include "store/data_folder.h"
#include "store/json5.h"
#include "store/profile.h"
#include "store/section_keys.h"
#include "text/gbk.h"
#include "text/hex_print.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lorvane {

// Links compare byte for byte; a failure shows them as UTF-8 and the bytes in hex.
bool operator==(const CombinationLink& a, const CombinationLink& b) {
    return a.name == b.name && a.address == b.address;
}
void PrintTo(const CombinationLink& link, std::ostream* os) {
    *os << "{" << testing::PrintToString(test::hex(link.name)) << ", "
        << testing::PrintToString(test::hex(link.address)) << "}";
}

namespace {

using namespace std::string_literals;

struct Utf8Link {
    std::string_view name;
    std::string_view address;
};

// The links as the program holds them: GBK.
std::vector<CombinationLink> links(std::initializer_list<Utf8Link> utf8) {
    std::vector<CombinationLink> out;
    for (const Utf8Link& link : utf8) {
        out.push_back({gbk(link.name), gbk(link.address)});
    }
    return out;
}

// ---- Text lines ----------------------------------------------------------------------------------

struct LineRow {
    const char* label;
    std::string file; // UTF-8
    std::vector<CombinationLink> expected;
    int unreadable;
};
void PrintTo(const LineRow& row, std::ostream* os) {
    *os << row.label;
}

class TextFile : public testing::TestWithParam<LineRow> {};

TEST_P(TextFile, readsItsLinksInFileOrder) {
    const ParsedLinks parsed = parse_link_file(GetParam().file);
    EXPECT_EQ(parsed.links, GetParam().expected);
    EXPECT_EQ(parsed.unreadable, GetParam().unreadable);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TextFile,
    testing::Values(
        // Each separator, and the same separators inside the address's query string.
        LineRow{"comma", "名称,https://a.example/?url=", links({{"名称", "https://a.example/?url="}}), 0},
        LineRow{"equals", "解析=https://jx.example/?url=", links({{"解析", "https://jx.example/?url="}}), 0},
        LineRow{"bar", "名称|https://a.example/?x=1|2", links({{"名称", "https://a.example/?x=1|2"}}), 0},
        LineRow{"tab", "名称\thttp://a.example/?v=", links({{"名称", "http://a.example/?v="}}), 0},
        LineRow{"commaInAddress", "a,https://x.example/?a=1,2", links({{"a", "https://x.example/?a=1,2"}}), 0},
        LineRow{"addressInQuery", "a=https://x.example/?url=https://y.example/",
                links({{"a", "https://x.example/?url=https://y.example/"}}), 0},
        // The name keeps every separator but the last; blanks around both go.
        LineRow{"commaInName", "a,b,https://x.example/", links({{"a,b", "https://x.example/"}}), 0},
        LineRow{"doubleSeparator", "a==https://x.example/", links({{"a=", "https://x.example/"}}), 0},
        LineRow{"blanks", "  名称 ,\t https://x.example/  ", links({{"名称", "https://x.example/"}}), 0},
        LineRow{"blankAsSeparator", "名称 https://x.example/", links({{"名称", "https://x.example/"}}), 0},
        LineRow{"addressRunsToTheEnd", "名称,https://x.example/ 备注", links({{"名称", "https://x.example/ 备注"}}), 0},
        // A bare address is named after its host.
        LineRow{"bareAddress", "https://v.qq.com/x/cover/abc.html",
                links({{"v.qq.com", "https://v.qq.com/x/cover/abc.html"}}), 0},
        LineRow{"bareWithPort", "http://127.0.0.1:8080/p", links({{"127.0.0.1", "http://127.0.0.1:8080/p"}}), 0},
        LineRow{"bareWithQuery", "https://h.example?u=", links({{"h.example", "https://h.example?u="}}), 0},
        LineRow{"bareWithFragment", "https://h.example#top", links({{"h.example", "https://h.example#top"}}), 0},
        LineRow{"bareHostOnly", "https://h.example", links({{"h.example", "https://h.example"}}), 0},
        LineRow{"separatorOnly", ",https://h.example/", links({{"h.example", "https://h.example/"}}), 0},
        LineRow{"emptyHost", "http:///p", links({{"", "http:///p"}}), 0},
        // A name and an address without (lower-case) scheme is a link, refused later as invalid.
        LineRow{"noScheme", "名称,www.x.com", links({{"名称", "www.x.com"}}), 0},
        LineRow{"upperCaseScheme", "名称=HTTP://X.COM/?a=b", links({{"名称", "HTTP://X.COM/?a=b"}}), 0},
        LineRow{"otherScheme", "名称|ftp://x.com", links({{"名称", "ftp://x.com"}}), 0},
        // Lines that name no link.
        LineRow{"nameOnly", "名称", links({}), 1}, LineRow{"emptyAddress", "名称, ", links({}), 1},
        LineRow{"emptyName", " =www.x.com", links({}), 1}, LineRow{"bareWithoutScheme", "www.x.com", links({}), 1},
        // Comments and blank lines are passed over without a count.
        LineRow{"comments", "# 链接,https://a.example/\n   #x\n\n \t \nb,https://b.example/",
                links({{"b", "https://b.example/"}}), 0},
        LineRow{"hashInsideName", "a#1,https://a.example/", links({{"a#1", "https://a.example/"}}), 0},
        // Line ends of every kind, and an unended last line.
        LineRow{"lineEnds", "a,https://1.example/\r\nb,https://2.example/\n\nc,https://3.example/\rd\r\n",
                links({{"a", "https://1.example/"}, {"b", "https://2.example/"}, {"c", "https://3.example/"}}), 1},
        LineRow{"empty", "", links({}), 0},
        // Quoted names, as the export writes names that would not read back plainly.
        LineRow{"quotedNameHoldingAnAddress", "\"a,http://b\",https://x.example/",
                links({{"a,http://b", "https://x.example/"}}), 0},
        LineRow{"quotedDoubledQuote", "\"say \"\"hi\"\"\"=https://x.example/",
                links({{"say \"hi\"", "https://x.example/"}}), 0},
        LineRow{"quotedHash", "\"#1\"\thttps://x.example/", links({{"#1", "https://x.example/"}}), 0},
        LineRow{"quotedThenAddress", "\"a\"https://x.example/", links({{"a", "https://x.example/"}}), 0},
        LineRow{"quotedNoScheme", "\"a\" www.x.com", links({{"a", "www.x.com"}}), 0},
        // Quotes that do not close the name before a separator are part of the name.
        LineRow{"quoteInsideName", "\"a\"b,https://x.example/", links({{"\"a\"b", "https://x.example/"}}), 0},
        LineRow{"unclosedQuote", "\"a,https://x.example/", links({{"\"a", "https://x.example/"}}), 0},
        LineRow{"quotedNameAlone", "\"a\"", links({}), 1}),
    [](const testing::TestParamInfo<LineRow>& info) { return std::string(info.param.label); });

// ---- Encodings -----------------------------------------------------------------------------------

TEST(ImportEncoding, utf8WithOrWithoutMarkAndGbkGiveTheSameGbkLinks) {
    const std::string utf8 = "腾讯,https://jx.example/?url=\n哔哩|https://b.example/";
    const std::vector<CombinationLink> expected =
        links({{"腾讯", "https://jx.example/?url="}, {"哔哩", "https://b.example/"}});
    EXPECT_EQ(parse_link_file(utf8).links, expected);
    EXPECT_EQ(parse_link_file("\xEF\xBB\xBF" + utf8).links, expected);
    EXPECT_EQ(parse_link_file(gbk(utf8)).links, expected);
}

TEST(ImportEncoding, gbkSecondBytesNeverCutALine) {
    // 皘 is B0 7C in GBK, its second byte "|"; 癶 is B0 68, its second byte "h". Read byte by byte,
    // the first would split the name and the second could start an address.
    const Text file = gbk("皘癶ttp://,https://a.example/\r\n线路皘|https://b.example/\r\n");
    ASSERT_FALSE(is_utf8(file));
    EXPECT_EQ(parse_link_file(file).links,
              links({{"皘癶ttp://", "https://a.example/"}, {"线路皘", "https://b.example/"}}));
}

TEST(ImportEncoding, aMarkedFileIsUtf8EvenWithABadByte) {
    // "\xFF" is no UTF-8; a marked file stays UTF-8 and the bad byte becomes "?".
    const ParsedLinks parsed = parse_link_file("\xEF\xBB\xBF名\xFF,https://a.example/");
    EXPECT_EQ(parsed.links, links({{"名?", "https://a.example/"}}));
}

TEST(ImportEncoding, aCharacterGbkLacksBecomesAQuestionMark) {
    EXPECT_EQ(parse_link_file("片😀,https://a.example/").links, links({{"片?", "https://a.example/"}}));
}

// ---- JSON ----------------------------------------------------------------------------------------

TEST(JsonFile, anArrayOrAParsesObjectGivesItsLinksInOrder) {
    const std::vector<CombinationLink> expected =
        links({{"线路一", "https://a.example/?url="}, {"线路二", "https://b.example/?v=,|"}});
    EXPECT_EQ(parse_link_file(R"( [ {"name": "线路一", "url": "https://a.example/?url="},
                                     {"url": "https://b.example/?v=,|", "name": "线路二", "extra": 1} ] )")
                  .links,
              expected);
    EXPECT_EQ(parse_link_file(R"({"version": 2, "parses": [{"name": "线路一", "url": "https://a.example/?url="},
                                  {"name": "线路二", "url": "https://b.example/?v=,|"}]})")
                  .links,
              expected);
    EXPECT_EQ(
        parse_link_file("\xEF\xBB\xBF[{\"name\":\"\\u7EBF\\u8DEF\\u4E00\",\"url\":\"https://a.example/?url=\"}]").links,
        links({{"线路一", "https://a.example/?url="}}));
    EXPECT_EQ(parse_link_file(gbk(R"([{"name": " 线路一 ", "url": " https://a.example/?url= "}])")).links,
              links({{"线路一", "https://a.example/?url="}}));
}

TEST(JsonFile, elementsThatAreNoLinkAreCountedAsUnreadable) {
    const ParsedLinks parsed = parse_link_file(R"([
        {"name": "a", "url": "https://a.example/"},
        {"name": "no address"},
        {"url": "https://no-name.example/"},
        {"name": "number", "url": 5},
        {"name": null, "url": "https://null.example/"},
        "https://a-string.example/",
        [],
        {"name": "", "url": "www.x.com"}
    ])");
    // The last one is a link, to be refused as invalid: it has both fields.
    EXPECT_EQ(parsed.links, links({{"a", "https://a.example/"}, {"", "www.x.com"}}));
    EXPECT_EQ(parsed.unreadable, 6);
}

TEST(JsonFile, anObjectOfAnotherKindIsOneUnreadableEntry) {
    for (const std::string& file : {R"({"name": "a", "url": "https://a.example/"})"s, R"({"parses": {}})"s, "{}"s}) {
        const ParsedLinks parsed = parse_link_file(file);
        EXPECT_TRUE(parsed.links.empty()) << file;
        EXPECT_EQ(parsed.unreadable, 1) << file;
    }
}

TEST(JsonFile, textThatOnlyStartsLikeJsonIsReadAsText) {
    const ParsedLinks parsed = parse_link_file("[分类]\r\n{a},https://a.example/\r\n");
    EXPECT_EQ(parsed.links, links({{"{a}", "https://a.example/"}}));
    EXPECT_EQ(parsed.unreadable, 1);
}

// ---- Every list format users trade ----------------------------------------------------------------

// Each format holds the same three links, as that format writes them: a new link whose name the
// populated list has taken, one whose address it holds already, and a new one. Beside them stand
// what the format holds that is no link.
struct FormatRow {
    const char* label;
    std::string file; // UTF-8
    std::vector<CombinationLink> read;
    int unreadable;
};
void PrintTo(const FormatRow& row, std::ostream* os) {
    *os << row.label;
}

const std::vector<CombinationLink> populated = links(
    {{"线路一", "https://a.example/?url="}, {"Jx", "https://jx.example/"}, {"b.example", "https://stored-b.example/"}});

class ListFormat : public testing::TestWithParam<FormatRow> {};

TEST_P(ListFormat, readsItsLinks_andImportsThemIntoAnEmptyAndAPopulatedList) {
    const FormatRow& row = GetParam();
    const ParsedLinks parsed = parse_link_file(row.file);
    EXPECT_EQ(parsed.links, row.read);
    EXPECT_EQ(parsed.unreadable, row.unreadable);
    EXPECT_EQ(parsed.json_error, "");

    const ImportPlan into_empty = plan_import(parsed, {});
    EXPECT_EQ(into_empty.added, row.read);
    EXPECT_EQ(into_empty.skipped, row.unreadable);

    ASSERT_EQ(row.read.size(), 3u);
    const ImportPlan into_populated = plan_import(parsed, populated);
    EXPECT_EQ(into_populated.added,
              (std::vector<CombinationLink>{{row.read[0].name + " (2)", row.read[0].address}, row.read[2]}));
    EXPECT_EQ(into_populated.skipped, row.unreadable + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ListFormat,
    testing::Values(
        FormatRow{"listOfObjects",
                  R"({"version": 3,
                      "list": [{"name": "线路一", "url": "https://b.example/?url="},
                               {"name": "重复", "url": "https://jx.example/"},
                               {"name": "新的", "url": "https://c.example/?v="}],
                      "platformlist": [{"name": "爱奇艺", "url": "https://www.iqiyi.com/"}],
                      "categorylist": ["电影", "电视剧"]})",
                  links({{"线路一", "https://b.example/?url="},
                         {"重复", "https://jx.example/"},
                         {"新的", "https://c.example/?v="}}),
                  0},
        FormatRow{"parses",
                  R"({"parses": [{"name": "线路一", "url": "https://b.example/?url=", "type": 0},
                                 {"name": "重复", "url": "https://jx.example/", "type": 1, "ext": {"k": [1]}},
                                 {"type": 0},
                                 {"name": "新的", "url": "https://c.example/?v=", "type": "json"}],
                      "flags": ["x"]})",
                  links({{"线路一", "https://b.example/?url="},
                         {"重复", "https://jx.example/"},
                         {"新的", "https://c.example/?v="}}),
                  1},
        // "api" before "url"; a link switched off is skipped as invalid.
        FormatRow{"analyze",
                  R"({"analyze": [{"name": "线路一", "api": "https://b.example/?url=", "url": "https://x.example/",
                                   "isActive": true},
                                  {"name": "重复", "url": "https://jx.example/"},
                                  {"name": "停用", "api": "https://off.example/", "isActive": false},
                                  {"name": "也停用", "api": "https://off2.example/", "isActive": 0},
                                  {"name": "新的", "api": "https://c.example/?v=", "isActive": 1}]})",
                  links({{"线路一", "https://b.example/?url="},
                         {"重复", "https://jx.example/"},
                         {"新的", "https://c.example/?v="}}),
                  2},
        FormatRow{"data",
                  R"({"code": 200, "msg": "ok",
                      "data": [{"id": 1, "name": "线路一", "url": "https://b.example/?url=", "sort": 9},
                               {"id": 2, "name": "重复", "url": "https://jx.example/"},
                               {"id": 3, "name": "新的", "url": "https://c.example/?v="}]})",
                  links({{"线路一", "https://b.example/?url="},
                         {"重复", "https://jx.example/"},
                         {"新的", "https://c.example/?v="}}),
                  0},
        FormatRow{"parsersObjectsAndStrings",
                  R"({"parsers": [{"name": "线路一", "url": "https://b.example/?url="},
                                  "https://jx.example/",
                                  "https://c.example/?v=",
                                  42]})",
                  links({{"线路一", "https://b.example/?url="},
                         {"jx.example", "https://jx.example/"},
                         {"c.example", "https://c.example/?v="}}),
                  1},
        FormatRow{"listOfAddresses",
                  R"({"list": ["https://b.example/?url=", " https://jx.example/ ", "https://c.example:8080/?v="],
                      "categorylist": ["电影"]})",
                  links({{"b.example", "https://b.example/?url="},
                         {"jx.example", "https://jx.example/"},
                         {"c.example", "https://c.example:8080/?v="}}),
                  0},
        // "name" first, "title" when there is no name.
        FormatRow{"arrayWithTitles",
                  R"([{"title": "线路一", "url": "https://b.example/?url="},
                      {"name": "重复", "title": "不用", "url": "https://jx.example/"},
                      {"title": 7, "name": "新的", "url": "https://c.example/?v="}])",
                  links({{"线路一", "https://b.example/?url="},
                         {"重复", "https://jx.example/"},
                         {"新的", "https://c.example/?v="}}),
                  0},
        FormatRow{"addressFirstLines",
                  "https://b.example/?url=||线路一\r\n"
                  " https://jx.example/ || 重复 \r\n"
                  "# https://commented.example/||注释\r\n"
                  "https://c.example/?v=||\r\n",
                  links({{"线路一", "https://b.example/?url="},
                         {"重复", "https://jx.example/"},
                         {"c.example", "https://c.example/?v="}}),
                  0}),
    [](const testing::TestParamInfo<FormatRow>& info) { return std::string(info.param.label); });

// ---- JSON5 ---------------------------------------------------------------------------------------

struct Json5Row {
    const char* label;
    std::string file;
    std::vector<CombinationLink> read;
};
void PrintTo(const Json5Row& row, std::ostream* os) {
    *os << row.label;
}

class Json5File : public testing::TestWithParam<Json5Row> {};

TEST_P(Json5File, readsAsJson) {
    const ParsedLinks parsed = parse_link_file(GetParam().file);
    EXPECT_EQ(parsed.json_error, "");
    EXPECT_EQ(parsed.links, GetParam().read);
    EXPECT_EQ(parsed.unreadable, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Json5File,
    testing::Values(
        Json5Row{
            "lineComments",
            "// 解析接口,每周更新\n[ // 第一条\n {\"name\": \"甲\", \"url\": \"https://a.example/\"} // 完\n]\n// 末尾",
            links({{"甲", "https://a.example/"}})},
        Json5Row{"blockComments",
                 "/* 接口\n   列表 */ {/*a*/\"parses\"/*b*/:/*c*/[{\"name\":\"甲\",/* \"url\": \"x\" */\"url\":"
                 "\"https://a.example/\"}]/**/}",
                 links({{"甲", "https://a.example/"}})},
        Json5Row{"trailingCommas",
                 R"({"list": [{"name": "甲", "url": "https://a.example/",}, "https://b.example/",],})",
                 links({{"甲", "https://a.example/"}, {"b.example", "https://b.example/"}})},
        Json5Row{"singleQuotes", R"([{'name': '甲 "引号"', 'url': 'https://a.example/?q=\'x\''}])",
                 links({{"甲 \"引号\"", "https://a.example/?q='x'"}})},
        Json5Row{
            "theOtherQuoteInAString",
            R"([{"name": "it's 甲", "url": "https://a.example/?q='x'"}, {'name': '"乙"', 'url': "https://b.example/"}])",
            links({{"it's 甲", "https://a.example/?q='x'"}, {"\"乙\"", "https://b.example/"}})},
        Json5Row{"unquotedKeys", "{parses: [{name: '甲', url: \"https://a.example/\", $type: 0, 中文键: 1}]}",
                 links({{"甲", "https://a.example/"}})},
        Json5Row{"escapes",
                 R"([{"name": "\u7EBF\u8DEF\x41\/\t", "url": "https://a.example/\
?q=1"}])",
                 links({{"线路A/", "https://a.example/?q=1"}})},
        Json5Row{"otherNumbersAndBlanks",
                 "{\xC2\xA0'data': [{name: '甲', url: 'https://a.example/', w: +Infinity, h: -NaN, n: 0x1F, "
                 "p: .5, q: 5., e: 1e-3}]}\xE2\x80\xA8",
                 links({{"甲", "https://a.example/"}})}),
    [](const testing::TestParamInfo<Json5Row>& info) { return std::string(info.param.label); });

// A long list is read in two halves at once: the links come out in the file's order, each converted,
// and every unreadable entry is counted, whichever half it is in.
TEST(Json5File, aLongListReadsInOrderWithItsUnreadableEntriesCounted) {
    for (const std::size_t entries : {std::size_t{100}, std::size_t{9001}}) {
        std::string json = "{\"parses\": [";
        std::vector<CombinationLink> expected;
        int unreadable = 0;
        for (std::size_t i = 0; i < entries; ++i) {
            const std::string n = std::to_string(i);
            if (i % 7 == 3) {
                json += "{\"name\": \"坏" + n + "\"},";
                ++unreadable;
                continue;
            }
            json += "{\"name\": \" 线路" + n + "\", \"url\": \"https://jx" + n + ".example/?url=\"},";
            expected.push_back({gbk("线路" + n), "https://jx" + n + ".example/?url="});
        }
        json += "]}";
        const ParsedLinks parsed = parse_link_file(json);
        EXPECT_EQ(parsed.json_error, "");
        EXPECT_EQ(parsed.unreadable, unreadable) << entries;
        ASSERT_EQ(parsed.links.size(), expected.size()) << entries;
        EXPECT_TRUE(parsed.links == expected) << entries;
    }
}

// A long text is read in two halves that meet at a line end: whichever line end the file uses, and
// wherever the middle falls, the links come out in order and every unreadable line counts once.
TEST(TextFile, aLongFileReadsInOrderWithItsUnreadableLinesCounted) {
    for (const std::string_view line_end : {"\n", "\r\n", "\r"}) {
        for (const std::size_t lines : {std::size_t{50}, std::size_t{12001}}) {
            std::string text;
            std::vector<CombinationLink> expected;
            int unreadable = 0;
            for (std::size_t i = 0; i < lines; ++i) {
                const std::string n = std::to_string(i);
                if (i % 11 == 5) {
                    text += "无效的一行" + n;
                    ++unreadable;
                } else if (i % 13 == 6) {
                    text += "# 注释 " + n;
                } else {
                    text += "线路" + n + ",https://jx" + n + ".example/?url=";
                    expected.push_back({gbk("线路" + n), "https://jx" + n + ".example/?url="});
                }
                text += line_end;
            }
            SCOPED_TRACE(testing::PrintToString(test::hex(std::string(line_end))) + " " + std::to_string(lines));
            const ParsedLinks parsed = parse_link_file(text);
            EXPECT_EQ(parsed.unreadable, unreadable);
            ASSERT_EQ(parsed.links.size(), expected.size());
            EXPECT_TRUE(parsed.links == expected);
        }
    }
}

// A file that begins like JSON and is none is read as text, and says where the JSON reading stopped.
struct BrokenRow {
    const char* label;
    std::string file;
    std::string error; // the reader's words and where it stopped
};
void PrintTo(const BrokenRow& row, std::ostream* os) {
    *os << row.label;
}

class BrokenJson : public testing::TestWithParam<BrokenRow> {};

TEST_P(BrokenJson, isReadAsTextAndSaysWhy) {
    const ParsedLinks parsed = parse_link_file(GetParam().file);
    EXPECT_EQ(parsed.json_error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenJson,
                         testing::Values(BrokenRow{"unclosedArray", R"([{"name": "甲", "url": "https://a.example/"})",
                                                   "缺少“,”或“]”(第 45 字节处)"},
                                         BrokenRow{"unclosedComment", "[/* ", "注释没有结束(第 4 字节处)"},
                                         BrokenRow{"lineBreakInString", "[\"a\nb\"]", "字符串没有结束(第 3 字节处)"},
                                         BrokenRow{"missingColon", "{\"list\" []}", "缺少“:”(第 8 字节处)"},
                                         BrokenRow{"keyStartingWithDigit", "{1a: 2}", "缺少键名(第 1 字节处)"},
                                         BrokenRow{"unknownWord", "[yes]", "无法识别的值(第 1 字节处)"},
                                         BrokenRow{"badNumber", "[1.2.3]", "缺少“,”或“]”(第 4 字节处)"},
                                         BrokenRow{"octalEscape", R"(["\12"])", "无效的转义(第 4 字节处)"},
                                         BrokenRow{"shortUnicodeEscape", R"(["\u12"])", "无效的转义(第 4 字节处)"},
                                         BrokenRow{"twoDocuments", "[] []", "值后面还有多余的内容(第 3 字节处)"},
                                         BrokenRow{"tooDeep", std::string(300, '['), "嵌套太深(第 256 字节处)"}),
                         [](const testing::TestParamInfo<BrokenRow>& info) { return std::string(info.param.label); });

// A string's end, an escape, the other quote and a line end are each found wherever they stand in
// strings of every length up to 20 bytes, in strings of both quotes.
TEST(Json5File, aStringEndsWhereItsQuoteStandsWhateverItsLength) {
    for (const char quote : {'"', '\''}) {
        const char other = quote == '"' ? '\'' : '"';
        // Past two blocks of sixteen bytes, as a reader taking them at a time would meet them.
        for (std::size_t length = 0; length <= 40; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                const std::string before(at, 'x');
                const std::string after(length - at, 'y');
                SCOPED_TRACE(std::string(1, quote) + " " + std::to_string(length) + " " + std::to_string(at));
                const auto read = [&](const std::string& inside) -> std::optional<std::string> {
                    const std::string document = "[" + std::string(1, quote) + inside + quote + ", 1]";
                    json5::Reader reader;
                    const json5::Value* value = reader.read(document);
                    if (value == nullptr || value->count != 2 || value->items[0].kind != json5::Kind::string) {
                        return std::nullopt;
                    }
                    return std::string(value->items[0].text);
                };
                EXPECT_EQ(read(before + after), before + after);
                EXPECT_EQ(read(before + other + after), before + other + after);
                EXPECT_EQ(read(before + "\\" + quote + after), before + quote + after);
                EXPECT_EQ(read(before + "\\n" + after), before + "\n" + after);
                EXPECT_EQ(read(before + "\\\\" + after), before + "\\" + after);
                EXPECT_EQ(read(before + "\n" + after), std::nullopt);
                EXPECT_EQ(read(before + "\r" + after), std::nullopt);
            }
        }
    }
}

// Runs of blanks of every length up to past two blocks of sixteen bytes, of each kind and mixed, pass
// as blanks; a byte next to them in value (backspace, shift out, a control byte, "!") stops the run
// wherever it stands, and the list is refused.
TEST(Json5File, blanksOfEveryKindPassWhateverTheirRunAndOnlyThey) {
    const std::vector<std::string> kinds = {" ", "\t", "\n", "\r", "\v", "\f", " \t\r\n\v\f"};
    for (const std::string& kind : kinds) {
        for (std::size_t length = 0; length <= 40; ++length) {
            std::string run;
            while (run.size() < length) {
                run += kind;
            }
            run.resize(length);
            SCOPED_TRACE(testing::PrintToString(kind) + " " + std::to_string(length));
            const std::string document = run + "[" + run + "1" + run + "," + run + "'b'" + run + "]" + run;
            json5::Reader reader;
            const json5::Value* value = reader.read(document);
            ASSERT_NE(value, nullptr) << reader.error();
            ASSERT_EQ(value->count, 2u);
            EXPECT_EQ(value->items[0].text, "1");
            EXPECT_EQ(value->items[1].text, "b");
        }
    }
    for (const char odd : {'\x08', '\x0E', '\x1F', '!'}) {
        for (std::size_t at = 0; at < 40; ++at) {
            std::string run(40, ' ');
            run[at] = odd;
            SCOPED_TRACE(std::to_string(static_cast<int>(odd)) + " at " + std::to_string(at));
            json5::Reader reader;
            EXPECT_EQ(reader.read("[1," + run + "2]"), nullptr);
            EXPECT_EQ(reader.error_offset(), 3 + at);
        }
    }
}

TEST(Json5File, surrogatePairsJoinAndLoneHalvesBecomeQuestionMarks) {
    // U+1F600 is no GBK character: "?" in the program's text, as from any UTF-8 file.
    EXPECT_EQ(parse_link_file(R"([{"name": "a\uD83D\uDE00b\uD83Dc\uDE00", "url": "https://a.example/"}])").links,
              links({{"a?b?c?", "https://a.example/"}}));
}

TEST(Json5File, aZeroEscapeInANameIsRefusedByTheImport) {
    const ParsedLinks parsed = parse_link_file(R"([{"name": "a\0b", "url": "https://a.example/"}])");
    ASSERT_EQ(parsed.links.size(), 1u);
    EXPECT_EQ(parsed.links[0].name, "a\0b"s);
    EXPECT_TRUE(plan_import(parsed, {}).added.empty());
}

TEST(Json5File, aGbkFileWithCommentsReadsAsJson) {
    const ParsedLinks parsed =
        parse_link_file(gbk("// 线路\r\n{'parses': [{'name': '线路皘', 'url': 'https://a.example/'},]}\r\n"));
    EXPECT_EQ(parsed.json_error, "");
    EXPECT_EQ(parsed.links, links({{"线路皘", "https://a.example/"}}));
}

// ---- The import rules ----------------------------------------------------------------------------

struct PlanRow {
    const char* label;
    std::vector<CombinationLink> stored;
    ParsedLinks parsed;
    std::vector<CombinationLink> added;
    int skipped;
};
void PrintTo(const PlanRow& row, std::ostream* os) {
    *os << row.label;
}

class ImportRules : public testing::TestWithParam<PlanRow> {};

TEST_P(ImportRules, addAndSkipAsTheRulesSay) {
    const ImportPlan plan = plan_import(GetParam().parsed, GetParam().stored);
    EXPECT_EQ(plan.added, GetParam().added);
    EXPECT_EQ(plan.skipped, GetParam().skipped);
}

const std::vector<CombinationLink> stored_two =
    links({{"线路一", "https://a.example/?url="}, {"Jx", "https://jx.example/"}});

ParsedLinks parsed(std::vector<CombinationLink> found, int unreadable = 0) {
    return ParsedLinks{std::move(found), unreadable, {}};
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ImportRules,
    testing::Values(
        PlanRow{"newLinksGoInInOrder", stored_two,
                parsed(links({{"b", "https://b.example/"}, {"c", "http://c.example/"}})),
                links({{"b", "https://b.example/"}, {"c", "http://c.example/"}}), 0},
        PlanRow{"unreadableEntriesAreSkipped", stored_two, parsed(links({{"b", "https://b.example/"}}), 3),
                links({{"b", "https://b.example/"}}), 3},
        // Duplicates: an address stored already, or added earlier by the same import.
        PlanRow{"storedAddress", stored_two,
                parsed(links({{"新", "https://a.example/?url="}, {"b", "https://b.example/"}})),
                links({{"b", "https://b.example/"}}), 1},
        PlanRow{"addressTwiceInTheFile",
                {},
                parsed(links({{"a", "https://b.example/"}, {"b", "https://b.example/"}})),
                links({{"a", "https://b.example/"}}),
                1},
        PlanRow{"addressesDifferingInCaseAreDifferent", stored_two, parsed(links({{"b", "https://JX.example/"}})),
                links({{"b", "https://JX.example/"}}), 0},
        // Taken names, by the file's rules, get the first free number.
        PlanRow{"nameTakenIgnoringCase", stored_two, parsed(links({{"jX", "https://b.example/"}})),
                links({{"jX (2)", "https://b.example/"}}), 0},
        PlanRow{
            "numberTakenToo", links({{"a", "https://1.example/"}, {"A (2)", "https://2.example/"}}),
            parsed(links({{"a", "https://3.example/"}, {"a", "https://4.example/"}, {"a (2)", "https://5.example/"}})),
            links({{"a (3)", "https://3.example/"},
                   {"a (4)", "https://4.example/"},
                   {"a (2) (2)", "https://5.example/"}}),
            0},
        // Many of one name (bare addresses of one host are all named by the host) count on from the
        // number the last one took, past numbers taken meanwhile by any spelling.
        PlanRow{"manyOfOneNameCountOn",
                links({{"h.example", "https://0.example/"}, {"H.example (3)", "https://9.example/"}}),
                parsed(links({{"h.example", "https://1.example/"},
                              {"h.example (5)", "https://2.example/"},
                              {"h.example", "https://3.example/"},
                              {"x", "https://4.example/"},
                              {"H.EXAMPLE", "https://5.example/"},
                              {"h.example", "https://6.example/"}})),
                links({{"h.example (2)", "https://1.example/"},
                       {"h.example (5)", "https://2.example/"},
                       {"h.example (4)", "https://3.example/"},
                       {"x", "https://4.example/"},
                       {"H.EXAMPLE (6)", "https://5.example/"},
                       {"h.example (7)", "https://6.example/"}}),
                0},
        PlanRow{"nameTwiceInTheFile",
                {},
                parsed(links({{"线路", "https://1.example/"}, {" 线路 ", "https://2.example/"}})),
                links({{"线路", "https://1.example/"}, {"线路 (2)", "https://2.example/"}}),
                0},
        // A skipped link holds on to neither its name nor its address.
        PlanRow{"skippedDuplicateFreesNoName", stored_two,
                parsed(links({{"b", "https://jx.example/"}, {"b", "https://b.example/"}})),
                links({{"b", "https://b.example/"}}), 1},
        PlanRow{"invalidNameReservesNoAddress",
                {},
                parsed(links({{"[b", "https://b.example/"}, {"b", "https://b.example/"}})),
                links({{"b", "https://b.example/"}}),
                1},
        // Names the file cannot hold as keys.
        PlanRow{"invalidNames",
                {},
                parsed(links({{"", "https://1.example/"},
                              {"  ", "https://2.example/"},
                              {"[节", "https://3.example/"},
                              {"a=b", "https://4.example/"},
                              {"a\nb", "https://5.example/"},
                              {"a\x1A"
                               "b",
                               "https://6.example/"},
                              {"ok", "https://7.example/"}})),
                links({{"ok", "https://7.example/"}}),
                6},
        // Addresses the file cannot hold, or that are no web address to the program.
        PlanRow{"invalidAddresses",
                {},
                parsed(links({{"a", "www.a.example"},
                              {"b", "HTTP://B.EXAMPLE/"},
                              {"c", "ftp://c.example/"},
                              {"d", "https://d.example/\r\nx"},
                              {"e", "https://e.example/\x1A"
                                    "x"},
                              {"f", ""},
                              {"g", "http:/g.example"},
                              {"ok", "https://ok.example/"}})),
                links({{"ok", "https://ok.example/"}}),
                7}),
    [](const testing::TestParamInfo<PlanRow>& info) { return std::string(info.param.label); });

TEST(ImportRules, zeroBytesAndCutCharactersAreRefused) {
    const ParsedLinks found{{{"zero\0name"s, "https://1.example/"},
                             {"zero", "https://2.example/\0x"s},
                             {"cut", "https://3.example/\xD6"},
                             {gbk("名") + "\xD6", "https://4.example/"}},
                            0,
                            {}};
    const ImportPlan plan = plan_import(found, {});
    EXPECT_TRUE(plan.added.empty());
    EXPECT_EQ(plan.skipped, 4);
}

// A taken name is numbered in the parsed name's own room, which may move it (a name as long as its
// room, with blanks before it or without) or leave it where it was (a short one): the next copies of
// the name still count on from there. Under AddressSanitizer a count kept under the parsed text
// itself reads freed memory here.
TEST(ImportRules, copiesOfATakenNameCountOnWhereverTheirTextMoved) {
    const std::string long_name = "abcdefghijklmnopqrstuvwxyz";
    for (const std::string& name : {long_name, "   " + long_name, std::string("ab"), std::string("  ab")}) {
        SCOPED_TRACE(name);
        const std::string taken(trim_blanks(name));
        ParsedLinks found;
        for (int i = 0; i < 4; ++i) {
            std::string exact = name; // as long as its room
            exact.shrink_to_fit();
            found.links.push_back({exact, "https://" + std::to_string(i) + ".example/"});
        }
        const ImportPlan plan = plan_import(std::move(found), links({{taken, "https://taken.example/"}}));
        EXPECT_EQ(plan.added, links({{taken + " (2)", "https://0.example/"},
                                     {taken + " (3)", "https://1.example/"},
                                     {taken + " (4)", "https://2.example/"},
                                     {taken + " (5)", "https://3.example/"}}));
        EXPECT_EQ(plan.skipped, 0);
    }
}

TEST(ImportRules, anAddressMustFitTheBufferEntriesAreReadWith) {
    const std::string longest = "https://a.example/?q=" + std::string(10239 - 21, 'x');
    ASSERT_EQ(longest.size(), 10239u);
    const ImportPlan plan = plan_import(parsed({{"fits", longest}, {"too long", longest + "y"}}), {});
    EXPECT_EQ(plan.added, (std::vector<CombinationLink>{{"fits", longest}}));
    EXPECT_EQ(plan.skipped, 1);
}

TEST(ImportRules, aWholeFileCountsItsSkippedLinesOnce) {
    const std::string file = "# 导出的链接\n"
                             "线路一,https://a.example/?url=\n" // stored already
                             "jx=https://new.example/?v=\n"     // name taken
                             "名称,www.x.com\n"                 // no scheme
                             "只有名称\n"                       // unreadable
                             "https://host.example/path\n"
                             "\n";
    const ImportPlan plan = plan_import(parse_link_file(file), stored_two);
    EXPECT_EQ(plan.added,
              links({{"jx (2)", "https://new.example/?v="}, {"host.example", "https://host.example/path"}}));
    EXPECT_EQ(plan.skipped, 3);
}

// ---- Export --------------------------------------------------------------------------------------

TEST(Export, writesUtf8TextLinesAndIndentedJson) {
    const std::vector<CombinationLink> two = links({{"线路一", "https://a.example/?url="}, {"b", "http://b.example/"}});
    EXPECT_EQ(export_links_text(two), "线路一,https://a.example/?url=\nb,http://b.example/\n");
    EXPECT_EQ(export_links_json(two), "[\n"
                                      "    {\n"
                                      "        \"name\": \"线路一\",\n"
                                      "        \"url\": \"https://a.example/?url=\"\n"
                                      "    },\n"
                                      "    {\n"
                                      "        \"name\": \"b\",\n"
                                      "        \"url\": \"http://b.example/\"\n"
                                      "    }\n"
                                      "]\n");
    EXPECT_EQ(export_links_text({}), "");
}

TEST(Export, jsonEscapesQuotesBackslashesAndControlCharacters) {
    EXPECT_EQ(export_links_json(links({{"a\"b\\c\td\x01"
                                        "e\x7F",
                                        "https://a.example/?q=\"\b\f"}})),
              "[\n"
              "    {\n"
              "        \"name\": \"a\\\"b\\\\c\\td\\u0001e\x7F\",\n"
              "        \"url\": \"https://a.example/?q=\\\"\\b\\f\"\n"
              "    }\n"
              "]\n");
    EXPECT_EQ(export_links_json({}), "[\n]\n");
}

TEST(Export, quotesOnlyTheNamesThatWouldNotReadBack) {
    EXPECT_EQ(export_links_text(links({{"#1", "https://a.example/"},
                                       {"\"q\" x", "https://b.example/"},
                                       {"看http://片", "https://c.example/"},
                                       {"a,b=c|d", "https://d.example/"},
                                       {"x\"y", "https://e.example/"}})),
              "\"#1\",https://a.example/\n"
              "\"\"\"q\"\" x\",https://b.example/\n"
              "\"看http://片\",https://c.example/\n"
              "a,b=c|d,https://d.example/\n"
              "x\"y,https://e.example/\n");
}

// Links the file can hold, with names and addresses that trouble a plain reading of the lines.
const std::vector<CombinationLink> awkward_links = [] {
    std::vector<CombinationLink> out = links({
        {"线路一", "https://a.example/?url="},
        {"解析,备用", "https://b.example/?a=1,2&b=3|4"},
        {"a=b", "https://c.example/?url="}, // refused as a key, so left out below
        {"名称|二", "http://d.example/?x=http://y"},
        {"#热门", "https://e.example/"},
        {"\"引号\"", "https://f.example/"},
        {"x\"y\"", "https://g.example/"},
        {"看https://片", "https://h.example/"},
        {"a\tb", "https://i.example/\t?q"},
        {"皘癶", "https://j.example/皘"},
        {"v.example", "https://v.example/?u="},
        {"[外]", "https://k.example/"},
    });
    std::erase_if(out, [](const CombinationLink& link) { return !profile::is_valid_key(link.name); });
    return out;
}();

TEST(Export, importingAnExportIntoAnEmptyListGivesTheSameLinks) {
    ASSERT_EQ(awkward_links.size(), 10u);
    for (const std::string& file : {export_links_text(awkward_links), export_links_json(awkward_links)}) {
        ASSERT_TRUE(is_utf8(file));
        const ParsedLinks read = parse_link_file(file);
        EXPECT_EQ(read.unreadable, 0) << file;
        const ImportPlan plan = plan_import(read, {});
        EXPECT_EQ(plan.added, awkward_links) << file;
        EXPECT_EQ(plan.skipped, 0) << file;
    }
}

TEST(Export, namesAreWrittenTrimmed) {
    const std::vector<CombinationLink> padded{{" #a ", "https://a.example/"}};
    EXPECT_EQ(export_links_text(padded), "\"#a\",https://a.example/\n");
    EXPECT_EQ(parse_link_file(export_links_json(padded)).links, links({{"#a", "https://a.example/"}}));
}

// ---- Storing -------------------------------------------------------------------------------------

class StoreLinks : public test::DataFolderTest {};

TEST_F(StoreLinks, appendsToTheLinkSectionInOneWriteLeavingTheRestAsItWas) {
    const Text before = gbk("[可选组合链接]\r\n线路一=https://a.example/?url=\r\n;note\r\n"
                            "[组合框配置]\r\n默认选中项=0\r\n");
    write_data(before);
    ASSERT_TRUE(store_links(file_, links({{"线路二", "https://b.example/"}, {"c", "http://c.example/?a=1,2"}})));
    EXPECT_EQ(test::hex(data()), test::hex(gbk("[可选组合链接]\r\n线路一=https://a.example/?url=\r\n"
                                               "线路二=https://b.example/\r\nc=http://c.example/?a=1,2\r\n;note\r\n"
                                               "[组合框配置]\r\n默认选中项=0\r\n")));
}

TEST_F(StoreLinks, startsTheSectionInAFileWithoutOne) {
    ASSERT_TRUE(store_links(file_, links({{"a", "https://a.example/"}})));
    EXPECT_EQ(test::hex(data()), test::hex(gbk("[可选组合链接]\r\na=https://a.example/\r\n")));
}

TEST_F(StoreLinks, aRefusedNameWritesNothing) {
    const Text before = gbk("[可选组合链接]\r\n线路一=https://a.example/\r\n");
    write_data(before);
    EXPECT_FALSE(store_links(file_, links({{"b", "https://b.example/"}, {"[c", "https://c.example/"}})));
    EXPECT_EQ(test::hex(data()), test::hex(before));
}

TEST_F(StoreLinks, aReadOnlyFileReportsFailure) {
    const Text before = gbk("[可选组合链接]\r\n");
    write_data(before);
    ASSERT_EQ(::chmod(data_file_path().c_str(), 0444), 0);
    EXPECT_FALSE(store_links(file_, links({{"b", "https://b.example/"}})));
    EXPECT_EQ(test::hex(data()), test::hex(before));
}

// An import writes its new lines beside the bytes it read instead of through the document: the file
// must come out as storing the same links through the document makes it, whatever the file's shape.
TEST_F(StoreLinks, anImportWritesWhatStoringItsLinksWrites) {
    const std::vector<std::pair<const char*, Text>> files{
        {"links first, odd lines after them", gbk("[可选组合链接]\r\n甲=https://a.example/\r\n;note\r\n\r\n"
                                                  "[组合框配置]\r\n默认选中项=0\r\n")},
        {"no link section", gbk("[组合框配置]\r\n默认选中项=0\r\n[历史记录]\r\nk=v\r\n")},
        {"an empty file", ""},
        {"the last line unended", gbk("[可选组合链接]\r\n甲=https://a.example/")},
        {"the last line ends in a cut character", gbk("[组合框配置]\r\nk=v") + "\x81"},
        {"links in the middle, indented", gbk("[历史记录]\r\nk=v\r\n  [可选组合链接]\r\n甲=https://a.example/\r\n"
                                              "[组合框配置]\r\n默认选中项=0\r\n")},
        {"links last, a lone LF in a value", gbk("[历史记录]\r\nk=a\nb\r\n[可选组合链接]\r\n甲=x\r\n")},
        {"a header with nothing after it", gbk("[可选组合链接]")},
    };
    const Text list = gbk("乙,https://b.example/\r\n甲,https://c.example/\r\nhttps://d.example/?u=\r\n"
                          "https://d.example/?v=\r\n");
    for (const auto& [label, before] : files) {
        SCOPED_TRACE(label);
        write_data(before);
        const ImportResult imported = import_links(file_, parse_link_file(list));
        ASSERT_TRUE(imported.written);
        ASSERT_EQ(imported.plan.added.size(), 4u);
        const Text written = data();
        write_data(before);
        ASSERT_TRUE(store_links(file_, imported.plan.added));
        EXPECT_EQ(test::hex(written), test::hex(data()));
        // The content handed back for relisting is what went to the disk.
        const ImportResult again = [&] {
            write_data(before);
            return import_links(file_, parse_link_file(list),
                                [](const std::vector<CombinationLink>&) { return false; });
        }();
        ASSERT_TRUE(again.content.has_value());
        EXPECT_EQ(test::hex(*again.content), test::hex(written));
    }
}

// The list's bytes parsed beside the data file's read: the same links, the same file, and the JSON
// error of a file that looked like JSON, also when the write is refused.
TEST_F(StoreLinks, anImportOfBytesImportsWhatItsParsedListImports) {
    const Text before = gbk("[可选组合链接]\r\n甲=https://a.example/\r\n");
    const std::vector<std::string> lists{gbk("乙,https://b.example/\r\n甲,https://c.example/\r\nno link\r\n"),
                                         "[{\"name\": \"丙\", \"url\": \"https://d.example/\"}]",
                                         "[{\"name\": \"丙\"\n丁,https://e.example/\n"};
    for (const std::string& list : lists) {
        SCOPED_TRACE(list);
        write_data(before);
        const ImportResult parsed_first = import_links(file_, parse_link_file(list));
        const Text written = data();
        write_data(before);
        const ImportResult beside = import_link_file(file_, list);
        EXPECT_EQ(beside.written, parsed_first.written);
        EXPECT_EQ(beside.plan.added, parsed_first.plan.added);
        EXPECT_EQ(beside.plan.skipped, parsed_first.plan.skipped);
        EXPECT_EQ(beside.json_error, parse_link_file(list).json_error);
        EXPECT_EQ(test::hex(data()), test::hex(written));
    }
    EXPECT_NE(parse_link_file(lists[2]).json_error, "");
    write_data(before);
    ASSERT_EQ(::chmod(data_file_path().c_str(), 0444), 0);
    const ImportResult refused = import_link_file(file_, lists[2]);
    EXPECT_FALSE(refused.written);
    EXPECT_EQ(refused.json_error, parse_link_file(lists[2]).json_error);
    EXPECT_EQ(test::hex(data()), test::hex(before));
}

// A check result left in "链接检测" for a name (by a link removed by hand, or an older copy) belongs to
// another address: an imported link of that name starts unchecked.
TEST_F(StoreLinks, anImportedLinkDoesNotInheritALeftoverCheckResult) {
    write_data(gbk("[可选组合链接]\r\n甲=https://a.example/\r\n[链接检测]\r\n甲=5|正常|t\r\n乙=7|正常|t\r\n"
                   "丙=9|正常|t\r\n"));
    const ImportResult imported =
        import_links(file_, parse_link_file(gbk("乙,https://b.example/\r\n甲,https://c.example/\r\n")));
    ASSERT_TRUE(imported.written);
    EXPECT_EQ(imported.plan.added, links({{"乙", "https://b.example/"}, {"甲 (2)", "https://c.example/"}}));
    EXPECT_EQ(test::hex(data()), test::hex(gbk("[可选组合链接]\r\n甲=https://a.example/\r\n乙=https://b.example/\r\n"
                                               "甲 (2)=https://c.example/\r\n[链接检测]\r\n甲=5|正常|t\r\n"
                                               "丙=9|正常|t\r\n")));
}

// The import is planned against the file as it is under the lock, not as it was read before: a link
// another copy stored meanwhile counts as stored.
TEST_F(StoreLinks, anImportPlansAgainstTheFileItWrites) {
    write_data(gbk("[可选组合链接]\r\na=https://a.example/\r\n"));
    const ParsedLinks parsed = parse_link_file("a,https://a.example/\nb,https://b.example/\n");
    write_data(gbk("[可选组合链接]\r\na=https://a.example/\r\nb=https://b.example/\r\n"));
    const ImportResult imported = import_links(file_, parsed);
    EXPECT_TRUE(imported.written);
    EXPECT_TRUE(imported.plan.added.empty());
    EXPECT_EQ(imported.plan.skipped, 2);
    EXPECT_EQ(test::hex(data()), test::hex(gbk("[可选组合链接]\r\na=https://a.example/\r\nb=https://b.example/\r\n")));
}

TEST_F(StoreLinks, anImportedFileReadsBackThroughTheProgramsOwnReading) {
    write_data(gbk("[可选组合链接]\r\n线路一=https://a.example/?url=\r\nJX=https://jx.example/\r\n"));
    const std::vector<CombinationLink> stored =
        links({{"线路一", "https://a.example/?url="}, {"JX", "https://jx.example/"}});
    const ImportPlan plan = plan_import(
        parse_link_file(
            gbk("jx|https://new.example/?url=\r\n线路一,https://a.example/?url=\r\n\"#b\",https://b.example/\r\n")),
        stored);
    ASSERT_TRUE(store_links(file_, plan.added));
    EXPECT_EQ(test::hex(list_section_keys(section_header(link_section()))),
              test::hex(test::gbk_list({"线路一", "JX", "jx (2)", "#b"})));
    EXPECT_EQ(read_entry(link_section(), gbk("jx (2)")), "https://new.example/?url=");
    EXPECT_EQ(read_entry(link_section(), "#b"), "https://b.example/");
    EXPECT_EQ(read_entry(link_section(), "JX"), "https://jx.example/");
    EXPECT_EQ(plan.skipped, 1);
}

} // namespace
} // namespace lorvane
