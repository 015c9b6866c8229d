#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <filesystem>
#include <optional>
#include <vector>

namespace lorvane {
namespace {

using namespace Qt::Literals::StringLiterals;

struct Case {
    const char* name;
    QStringList arguments; // after the program's name
    std::optional<int> exit_status;
    QString message_start; // what the message begins with; empty: no message
    QString message_part;  // a part the message holds besides
};

const QString version_line = u"lorvane "_s + QString::fromLatin1(LORVANE_VERSION) + u'\n';
const QString usage_line = u"Usage: lorvane [options]\n"_s;

class ParseCommandLine : public testing::TestWithParam<Case> {};

TEST_P(ParseCommandLine, answersOrRefuses) {
    const Case& c = GetParam();
    const CommandLine command_line = parse_command_line(QStringList{u"/usr/bin/lorvane"_s} + c.arguments);
    EXPECT_EQ(command_line.exit_status, c.exit_status);
    EXPECT_TRUE(command_line.message.startsWith(c.message_start)) << command_line.message.toStdString();
    EXPECT_TRUE(command_line.message.contains(c.message_part)) << command_line.message.toStdString();
    EXPECT_EQ(command_line.message.isEmpty(), c.message_start.isEmpty());
    EXPECT_EQ(command_line.data_root, "");
}

const QString bogus = u"lorvane: Unknown option 'bogus'.\n\nUsage: lorvane [options]\n"_s;

const Case cases[] = {
    {"nothingStartsTheProgram", {}, std::nullopt, {}, {}},
    {"helpShowsTheUsage", {u"--help"_s}, 0, usage_line, u"--data-dir <folder>"_s},
    {"shortHelp", {u"-h"_s}, 0, usage_line, u"--version"_s},
    {"versionIsTheProjects", {u"--version"_s}, 0, version_line, version_line},
    {"shortVersion", {u"-v"_s}, 0, version_line, version_line},
    {"versionWinsOverTheDataFolder", {u"--data-dir"_s, u"/tmp"_s, u"--version"_s}, 0, version_line, version_line},
    {"unknownOptionGivesTheUsage", {u"--bogus"_s}, 2, bogus, u"--data-dir <folder>"_s},
    {"toolkitOptionIsNoneOfOurs", {u"-platform"_s, u"xcb"_s}, 2, u"lorvane: Unknown option 'platform'."_s, usage_line},
    {"dataDirWithoutItsValue", {u"--data-dir"_s}, 2, u"lorvane: Missing value after '--data-dir'."_s, usage_line},
    {"dataDirEmpty", {u"--data-dir="_s}, 2, u"lorvane: --data-dir needs a folder."_s, usage_line},
    {"anAddressStartsTheProgram", {u"page.html"_s}, std::nullopt, {}, {}},
    {"helpNamesTheAddresses", {u"--help"_s}, 0, usage_line, u"lorvane: link"_s},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLine, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ParseCommandLine, dataDirIsMadeAbsoluteAgainstTheCurrentFolder) {
    const std::string here = std::filesystem::current_path().string();
    const std::vector<std::pair<QStringList, Text>> rows = {
        {{u"--data-dir"_s, u"/srv/lorvane"_s}, "/srv/lorvane"},
        {{u"--data-dir=/srv/lorvane/"_s}, "/srv/lorvane"},
        {{u"-data-dir"_s, u"/srv/old/../lorvane"_s}, "/srv/old/../lorvane"},
        {{u"--data-dir"_s, u"portable/copy"_s}, here + "/portable/copy"},
        {{u"--data-dir"_s, u"../up"_s}, here + "/../up"},
        // The folder's name reaches the file system as the UTF-8 bytes it was typed in.
        {{u"--data-dir"_s, u"/srv/链接"_s}, "/srv/\xe9\x93\xbe\xe6\x8e\xa5"},
    };
    for (const auto& [arguments, expected] : rows) {
        const CommandLine command_line = parse_command_line(QStringList{u"lorvane"_s} + arguments);
        EXPECT_EQ(command_line.exit_status, std::nullopt) << arguments.join(u' ').toStdString();
        EXPECT_EQ(command_line.data_root, expected) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(command_line.message.isEmpty());
    }
}

// Every argument that is no option is an address, in the order given, options between them or not;
// after "--" even one that looks like an option.
TEST(ParseCommandLine, argumentsAreAddressesInOrder) {
    const std::vector<std::pair<QStringList, QStringList>> rows = {
        {{}, {}},
        {{u"https://v.qq.com/x/cover/abc.html"_s}, {u"https://v.qq.com/x/cover/abc.html"_s}},
        {{u"https://a.test/1"_s, u"--data-dir"_s, u"/srv"_s, u"lorvane:https%3A%2F%2Fb.test%2F2"_s},
         {u"https://a.test/1"_s, u"lorvane:https%3A%2F%2Fb.test%2F2"_s}},
        {{u"【腾讯视频】 https://v.qq.com/x/a.html"_s, u"file:///etc/passwd"_s},
         {u"【腾讯视频】 https://v.qq.com/x/a.html"_s, u"file:///etc/passwd"_s}},
        {{u"--"_s, u"-not-an-option"_s}, {u"-not-an-option"_s}},
    };
    for (const auto& [arguments, addresses] : rows) {
        const CommandLine command_line = parse_command_line(QStringList{u"lorvane"_s} + arguments);
        EXPECT_EQ(command_line.exit_status, std::nullopt) << arguments.join(u' ').toStdString();
        EXPECT_EQ(command_line.addresses, addresses) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(command_line.message.isEmpty()) << command_line.message.toStdString();
    }
}

// File names are bytes: a folder named in another encoding than UTF-8 is the folder the user named,
// byte for byte, and not one with U+FFFD in its name. The bytes stand in the option's value and in
// its "=" form, between characters of UTF-8.
TEST(ReadCommandLine, dataDirKeepsBytesThatAreNoUtf8) {
    const std::vector<std::pair<std::vector<std::string>, Text>> rows = {
        {{"--data-dir", "/srv/\xC1\xB4\xBD\xD3"}, "/srv/\xC1\xB4\xBD\xD3"}, // 链接 in GBK
        {{"--data-dir=/srv/\xFF\xFE/\xe9\x93\xbe"}, "/srv/\xFF\xFE/\xe9\x93\xbe"},
        {{"--data-dir", "/srv/a\xE9\x93"}, "/srv/a\xE9\x93"},       // a cut UTF-8 sequence
        {{"--data-dir", "/srv/\xED\xB3\x81"}, "/srv/\xED\xB3\x81"}, // an encoded surrogate is no UTF-8
    };
    for (const auto& [arguments, expected] : rows) {
        std::vector<std::string> storage{"lorvane"};
        storage.insert(storage.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : storage) {
            argv.push_back(argument.data());
        }
        const CommandLine command_line = read_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(command_line.exit_status, std::nullopt);
        EXPECT_EQ(command_line.data_root, expected) << testing::PrintToString(arguments);
    }
}

} // namespace
} // namespace lorvane
