#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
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
    std::vector<std::string> toolkit = {}; // what goes on to the toolkit
    MessageLanguage language = MessageLanguage::english;
};

const QString version_line = u"lorvane "_s + QString::fromLatin1(LORVANE_VERSION) + u'\n';
const QString usage_line = u"Usage: lorvane [options]\n"_s;

class ParseCommandLine : public testing::TestWithParam<Case> {};

TEST_P(ParseCommandLine, answersOrRefuses) {
    const Case& c = GetParam();
    const CommandLine command_line = parse_command_line(QStringList{u"/usr/bin/lorvane"_s} + c.arguments, c.language);
    EXPECT_EQ(command_line.exit_status, c.exit_status);
    EXPECT_EQ(command_line.toolkit_arguments, c.toolkit);
    EXPECT_TRUE(command_line.message.startsWith(c.message_start)) << command_line.message.toStdString();
    EXPECT_TRUE(command_line.message.contains(c.message_part)) << command_line.message.toStdString();
    EXPECT_EQ(command_line.message.isEmpty(), c.message_start.isEmpty());
    EXPECT_EQ(command_line.data_root, "");
}

const QString bogus = u"lorvane: Unknown option 'bogus'.\n\nUsage: lorvane [options]\n"_s;
// Where the data goes when the folder beside the program cannot be written, by the system's rules.
#ifdef _WIN32
const QString user_data_folder = u"%APPDATA%\\Lorvane\\Data"_s;
#else
const QString user_data_folder = u"$XDG_DATA_HOME/lorvane/Data"_s;
#endif
const QString chinese_usage_line = u"用法: lorvane [选项]\n"_s;
constexpr MessageLanguage chinese = MessageLanguage::chinese;

const Case cases[] = {
    {"nothingStartsTheProgram", {}, std::nullopt, {}, {}},
    {"helpShowsTheUsage", {u"--help"_s}, 0, usage_line, u"--data-dir <folder>"_s},
    {"helpNamesTheUsersDataFolder", {u"--help"_s}, 0, usage_line, user_data_folder},
    {"chineseHelpNamesTheUsersDataFolder", {u"-h"_s}, 0, chinese_usage_line, user_data_folder, {}, chinese},
    {"shortHelp", {u"-h"_s}, 0, usage_line, u"--version"_s},
    {"versionIsTheProjects", {u"--version"_s}, 0, version_line, version_line},
    {"shortVersion", {u"-v"_s}, 0, version_line, version_line},
    {"versionWinsOverTheDataFolder", {u"--data-dir"_s, u"/tmp"_s, u"--version"_s}, 0, version_line, version_line},
    {"unknownOptionGivesTheUsage", {u"--bogus"_s}, 2, bogus, u"--data-dir <folder>"_s},
    // Qt's standard options go on to the toolkit as given, each with its value.
    {"toolkitOptionIsPassedOn", {u"-platform"_s, u"xcb"_s}, std::nullopt, {}, {}, {"-platform", "xcb"}},
    {"toolkitOptionsKeepTheirOrderAndForms",
     {u"--reverse"_s, u"-style=fusion"_s, u"-qwindowtitle"_s, u"链接 工具"_s, u"--stylesheet"_s, u"a.qss"_s},
     std::nullopt,
     {},
     {},
     {"--reverse", "-style=fusion", "-qwindowtitle", "\xe9\x93\xbe\xe6\x8e\xa5 \xe5\xb7\xa5\xe5\x85\xb7",
      "--stylesheet", "a.qss"}},
    {"toolkitValueIsNotReadAsAnOption",
     {u"-qwindowtitle"_s, u"--help"_s},
     std::nullopt,
     {},
     {},
     {"-qwindowtitle", "--help"}},
    {"toolkitOptionBesideOurs",
     {u"-display"_s, u":1"_s, u"--data-dir"_s},
     2,
     u"lorvane: Missing value after '--data-dir'."_s,
     usage_line},
    {"toolkitOptionWithoutItsValue",
     {u"-reverse"_s, u"-qwindowtitle"_s},
     2,
     u"lorvane: Missing value after '-qwindowtitle'."_s,
     usage_line},
    // Qt reads "=" only after -style, -stylesheet and -qmljsdebugger.
    {"toolkitOptionTakesNoJoinedValue",
     {u"-platform=xcb"_s},
     2,
     u"lorvane: Unexpected value after '-platform'."_s,
     usage_line},
    {"toolkitSwitchTakesNoValue",
     {u"--reverse=yes"_s},
     2,
     u"lorvane: Unexpected value after '--reverse'."_s,
     usage_line},
    {"debuggerTakesOnlyAJoinedValue",
     {u"-qmljsdebugger"_s, u"port:3768"_s},
     2,
     u"lorvane: Missing value after '-qmljsdebugger'."_s,
     usage_line},
    // After "--" nothing is an option, not even a toolkit's: it is an address (see the addresses' table).
    {"afterTheEndOfOptionsNothingIsAnOption", {u"--"_s, u"-reverse"_s}, std::nullopt, {}, {}},
    {"helpNamesTheToolkitOptions", {u"--help"_s}, 0, usage_line, u"-qwindowtitle"_s},
    {"helpValueIsAMistake", {u"--help=all"_s}, 2, u"lorvane: Unexpected value after '--help'."_s, usage_line},
    // Under a Chinese locale the command line answers in Chinese.
    {"chineseHelp", {u"-h"_s}, 0, chinese_usage_line, u"--data-dir <目录>"_s, {}, chinese},
    {"chineseHelpNamesTheToolkitOptions", {u"--help"_s}, 0, chinese_usage_line, u"Qt 的标准选项"_s, {}, chinese},
    {"chineseUnknownOption",
     {u"--bogus"_s},
     2,
     u"lorvane: 未知的选项 'bogus'。\n\n用法: lorvane [选项]\n"_s,
     {},
     {},
     chinese},
    {"chineseMissingValue",
     {u"--data-dir"_s},
     2,
     u"lorvane: '--data-dir' 后面缺少值。"_s,
     chinese_usage_line,
     {},
     chinese},
    {"chineseEmptyDataDir",
     {u"--data-dir="_s},
     2,
     u"lorvane: --data-dir 需要一个目录。"_s,
     chinese_usage_line,
     {},
     chinese},
    {"chineseHelpNamesTheAddresses", {u"--help"_s}, 0, chinese_usage_line, u"lorvane: 链接"_s, {}, chinese},
    {"chineseVersion", {u"--version"_s}, 0, version_line, version_line, {}, chinese},
    {"dataDirWithoutItsValue", {u"--data-dir"_s}, 2, u"lorvane: Missing value after '--data-dir'."_s, usage_line},
    {"dataDirEmpty", {u"--data-dir="_s}, 2, u"lorvane: --data-dir needs a folder."_s, usage_line},
    {"anAddressStartsTheProgram", {u"page.html"_s}, std::nullopt, {}, {}},
    {"helpNamesTheAddresses", {u"--help"_s}, 0, usage_line, u"lorvane: link"_s},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLine, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ParseCommandLine, dataDirIsMadeAbsoluteAgainstTheCurrentFolder) {
    const std::string here = std::filesystem::current_path().string();
#ifdef _WIN32
    // On Windows the folder is GBK text like every path of the program, with the system's separators.
    const std::string drive = here.substr(0, 2);
    const std::vector<std::pair<QStringList, Text>> rows = {
        {{u"--data-dir"_s, u"D:\\srv\\lorvane"_s}, "D:\\srv\\lorvane"},
        {{u"--data-dir=D:/srv/lorvane/"_s}, "D:\\srv\\lorvane"},
        {{u"-data-dir"_s, u"D:\\srv\\old\\..\\lorvane"_s}, "D:\\srv\\old\\..\\lorvane"},
        {{u"--data-dir"_s, u"D:\\"_s}, "D:\\"},
        {{u"--data-dir"_s, u"portable\\copy"_s}, here + "\\portable\\copy"},
        {{u"--data-dir"_s, u"\\top"_s}, drive + "\\top"},
        // The folder's name reaches the platform layer as GBK (链接: C1B4 BDD3), which hands it to the
        // system's wide functions.
        {{u"--data-dir"_s, u"D:\\srv\\链接"_s}, "D:\\srv\\\xc1\xb4\xbd\xd3"},
        {{u"--data-dir"_s, u"-reverse"_s}, here + "\\-reverse"},
    };
#else
    const std::vector<std::pair<QStringList, Text>> rows = {
        {{u"--data-dir"_s, u"/srv/lorvane"_s}, "/srv/lorvane"},
        {{u"--data-dir=/srv/lorvane/"_s}, "/srv/lorvane"},
        {{u"-data-dir"_s, u"/srv/old/../lorvane"_s}, "/srv/old/../lorvane"},
        {{u"--data-dir"_s, u"portable/copy"_s}, here + "/portable/copy"},
        {{u"--data-dir"_s, u"../up"_s}, here + "/../up"},
        // The folder's name reaches the file system as the UTF-8 bytes it was typed in.
        {{u"--data-dir"_s, u"/srv/链接"_s}, "/srv/\xe9\x93\xbe\xe6\x8e\xa5"},
        // A folder whose name is one of Qt's options is still the folder.
        {{u"--data-dir"_s, u"-reverse"_s}, here + "/-reverse"},
    };
#endif
    for (const auto& [arguments, expected] : rows) {
        const CommandLine command_line = parse_command_line(QStringList{u"lorvane"_s} + arguments);
        EXPECT_EQ(command_line.exit_status, std::nullopt) << arguments.join(u' ').toStdString();
        EXPECT_EQ(command_line.data_root, expected) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(command_line.message.isEmpty());
        EXPECT_TRUE(command_line.toolkit_arguments.empty());
    }
}

TEST(ParseCommandLine, dataDirAndToolkitOptionsTogether) {
#ifdef _WIN32
    const QString folder = u"D:\\srv\\lorvane"_s;
#else
    const QString folder = u"/srv/lorvane"_s;
#endif
    const CommandLine command_line = parse_command_line(
        {u"lorvane"_s, u"-style"_s, u"fusion"_s, u"--data-dir="_s + folder, u"-platform"_s, u"offscreen"_s});
    EXPECT_EQ(command_line.exit_status, std::nullopt);
    EXPECT_EQ(command_line.data_root, folder.toStdString());
    EXPECT_EQ(command_line.toolkit_arguments, (std::vector<std::string>{"-style", "fusion", "-platform", "offscreen"}));
}

struct LocaleCase {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    MessageLanguage expected;
};

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides, as in the C library.
TEST(MessageLanguage, followsTheLocaleVariables) {
    constexpr MessageLanguage en = MessageLanguage::english;
    constexpr MessageLanguage zh = MessageLanguage::chinese;
    const LocaleCase rows[] = {
        {nullptr, nullptr, nullptr, en},
        {nullptr, nullptr, "zh_CN.UTF-8", zh},
        {nullptr, nullptr, "zh_TW.UTF-8", zh},
        {nullptr, nullptr, "zh", zh},
        {nullptr, nullptr, "en_US.UTF-8", en},
        {nullptr, nullptr, "C.UTF-8", en},
        {"C", nullptr, "zh_CN.UTF-8", en},
        {"zh_CN.GB18030", nullptr, "en_US.UTF-8", zh},
        {"", "zh_CN.UTF-8", "en_US.UTF-8", zh},
        {nullptr, "en_GB.UTF-8", "zh_CN.UTF-8", en},
        {"", "", "zh_HK.UTF-8", zh},
    };
    for (const LocaleCase& row : rows) {
        EXPECT_EQ(message_language(row.lc_all, row.lc_messages, row.lang), row.expected)
            << (row.lc_all ? row.lc_all : "(unset)") << " " << (row.lc_messages ? row.lc_messages : "(unset)") << " "
            << (row.lang ? row.lang : "(unset)");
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

// read_command_line's own tests take argv, which the program reads on POSIX systems only: on Windows
// it reads the system's UTF-16 command line instead, where every argument is text.
#ifndef _WIN32

// File names are bytes: a folder named in another encoding than UTF-8 is the folder the user named,
// byte for byte, and not one with U+FFFD in its name. The bytes stand in the option's value and in
// its "=" form, between characters of UTF-8.
// read_command_line over these arguments, after the program's name.
CommandLine read_arguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> storage{"lorvane"};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : storage) {
        argv.push_back(argument.data());
    }
    return read_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(ReadCommandLine, dataDirKeepsBytesThatAreNoUtf8) {
    const std::vector<std::pair<std::vector<std::string>, Text>> rows = {
        {{"--data-dir", "/srv/\xC1\xB4\xBD\xD3"}, "/srv/\xC1\xB4\xBD\xD3"}, // 链接 in GBK
        {{"--data-dir=/srv/\xFF\xFE/\xe9\x93\xbe"}, "/srv/\xFF\xFE/\xe9\x93\xbe"},
        {{"--data-dir", "/srv/a\xE9\x93"}, "/srv/a\xE9\x93"},       // a cut UTF-8 sequence
        {{"--data-dir", "/srv/\xED\xB3\x81"}, "/srv/\xED\xB3\x81"}, // an encoded surrogate is no UTF-8
    };
    for (const auto& [arguments, expected] : rows) {
        const CommandLine command_line = read_arguments(arguments);
        EXPECT_EQ(command_line.exit_status, std::nullopt);
        EXPECT_EQ(command_line.data_root, expected) << testing::PrintToString(arguments);
    }
}

// The toolkit gets the bytes it was given, also those that are no UTF-8.
TEST(ReadCommandLine, toolkitOptionsKeepTheirBytes) {
    const std::vector<std::string> arguments = {"-qwindowtitle", "\xC1\xB4\xBD\xD3 \xFF", "-style=\xe9\x93\xbe\xE9"};
    const CommandLine command_line = read_arguments(arguments);
    EXPECT_EQ(command_line.exit_status, std::nullopt);
    EXPECT_EQ(command_line.toolkit_arguments, arguments);
}

// The locale's variables of the process choose the language of what is printed.
TEST(ReadCommandLine, answersInTheLocalesLanguage) {
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> lc_all = saved("LC_ALL");
    const std::optional<std::string> lc_messages = saved("LC_MESSAGES");
    unsetenv("LC_MESSAGES");

    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    const CommandLine chinese = read_arguments({"--bogus"});
    setenv("LC_ALL", "C.UTF-8", 1);
    const CommandLine english = read_arguments({"--bogus"});

    for (const auto& [name, value] : {std::pair{"LC_ALL", lc_all}, std::pair{"LC_MESSAGES", lc_messages}}) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    EXPECT_EQ(chinese.exit_status, 2);
    EXPECT_TRUE(chinese.message.startsWith(u"lorvane: 未知的选项 'bogus'。"_s)) << chinese.message.toStdString();
    EXPECT_EQ(english.exit_status, 2);
    EXPECT_TRUE(english.message.startsWith(bogus)) << english.message.toStdString();
}

#endif

} // namespace
} // namespace lorvane
