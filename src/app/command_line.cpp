#include "app/command_line.h"

#include "text/gbk.h"

#include <QStringView>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

constexpr int usage_status = 2;

// Arguments are bytes. Each comes into the parser as text and goes back to the very bytes it came
// from: well-formed UTF-8 as its characters, every other byte as the lone surrogate U+DC00 + byte,
// which no well-formed UTF-8 can give (the "surrogate escape"), so a folder named in another
// encoding is the folder the user named and not one with U+FFFD in its name.
constexpr char16_t escape_base = 0xDC00;

[[maybe_unused]] QString decode_argument(std::string_view bytes) {
    QString text;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = byte < 0x80 ? 1 : utf8_sequence_length(bytes.substr(i));
        if (length == 0) {
            text.append(QChar(static_cast<char16_t>(escape_base + static_cast<unsigned char>(bytes[i]))));
            ++i;
            continue;
        }
        text.append(QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(length)));
        i += length;
    }
    return text;
}

Text encode_argument(const QString& text) {
    Text bytes;
    qsizetype run = 0; // the first character not yet written
    const auto flush = [&](qsizetype end) {
        bytes += text.mid(run, end - run).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= escape_base + 0x80 && unit <= escape_base + 0xFF) {
            flush(i);
            bytes.push_back(static_cast<char>(unit - escape_base));
            run = i + 1;
        }
    }
    flush(text.size());
    return bytes;
}

// A relative folder is taken from the folder the program was started in, which start-up leaves.
#ifdef _WIN32
// On Windows the folder becomes GBK text, as every path of the program (the platform layer hands it
// to the system's wide functions), with the system's own separators. ".." stays here too: the
// platform layer's choice of the data folder takes it away as Windows does (GetFullPathNameW).
// "C:\" keeps its separator: without it, it would name the current folder of drive C.
Text absolute_folder(const QString& value) {
    const std::filesystem::path path(value.toStdWString());
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    QString folder = QString::fromStdWString((error ? path : absolute).wstring());
    folder.replace(u'/', u'\\');
    while (folder.size() > 3 && folder.endsWith(u'\\')) {
        folder.chop(1);
    }
    return utf8_to_gbk(folder.toStdString());
}
#else
// ".." stays for the file system to follow, since a folder above it may be a link.
Text absolute_folder(const QString& value) {
    const std::filesystem::path path(encode_argument(value));
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    Text folder = (error ? path : absolute).string();
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}
#endif

// The user's data folder, where the folder beside the program cannot be written.
#ifdef _WIN32
#define LORVANE_USER_DATA_ENGLISH "                       %APPDATA%\\Lorvane\\Data.\n"
#define LORVANE_USER_DATA_CHINESE "                       可写就放在那里,否则放在 %APPDATA%\\Lorvane\\Data。\n"
#else
#define LORVANE_USER_DATA_ENGLISH                                                                               \
    "                       $XDG_DATA_HOME/lorvane/Data\n"                                                    \
    "                       (~/.local/share/lorvane/Data).\n"
#define LORVANE_USER_DATA_CHINESE                                                                               \
    "                       可写就放在那里,否则放在 $XDG_DATA_HOME/lorvane/Data\n"                           \
    "                       (~/.local/share/lorvane/Data)。\n"
#endif

// What the command line says, in either language.
struct Wording {
    QStringView usage;
    QStringView unknown_option;
    QStringView missing_value;
    QStringView unexpected_value;
    QStringView empty_data_dir;
};

// The Chinese options column is as wide on a terminal as the English one: a Chinese character takes
// two columns.
const Wording english_wording{
    u"Usage: lorvane [options]\n"
    "Lorvane 链接组合工具: opens a video page through a parse service's address in the browser.\n"
    "\n"
    "Options:\n"
    "  -h, --help           Shows this help and ends.\n"
    "  -v, --version        Shows the version and ends.\n"
    "  --data-dir <folder>  Keeps the data in <folder>/Data. Without it: Data/\n"
    "                       beside the program when that can be written, else\n"
    LORVANE_USER_DATA_ENGLISH
    "\n"
    "Qt's standard options are taken as well and passed on to the toolkit: -style,\n"
    "-platform, -reverse, -qwindowtitle, -qwindowgeometry and the others.\n"
    "\n"
    "Arguments:\n"
    "  address              Combined with the default link and opened, as if pasted;\n"
    "                       also a lorvane: link. A running copy takes them over.\n",
    u"Unknown option '%1'.",
    u"Missing value after '%1'.",
    u"Unexpected value after '%1'.",
    u"--data-dir needs a folder.",
};

const Wording chinese_wording{
    u"用法: lorvane [选项]\n"
    "Lorvane 链接组合工具:把视频页面的地址接在解析服务的地址后面,在浏览器中打开。\n"
    "\n"
    "选项:\n"
    "  -h, --help           显示本帮助后退出。\n"
    "  -v, --version        显示版本后退出。\n"
    "  --data-dir <目录>    数据放在 <目录>/Data。不给出时:程序旁边的 Data/\n"
    LORVANE_USER_DATA_CHINESE
    "\n"
    "Qt 的标准选项也可以使用,程序把它们交给 Qt:-style、-platform、-reverse、\n"
    "-qwindowtitle、-qwindowgeometry 等。\n"
    "\n"
    "参数:\n"
    "  地址                 与默认链接组合后打开,如同粘贴后按下按钮;也可以是\n"
    "                       lorvane: 链接。已有一份程序在运行时交给它。\n",
    u"未知的选项 '%1'。",
    u"'%1' 后面缺少值。",
    u"'%1' 不接受值。",
    u"--data-dir 需要一个目录。",
};

const Wording& wording(MessageLanguage language) {
    return language == MessageLanguage::chinese ? chinese_wording : english_wording;
}

// How one of Qt's standard options takes its value, as QGuiApplication, QApplication and the X11
// platform read their argv: in the next argument, after "=", either way, or not at all.
enum class ToolkitValue { none, next, joined, next_or_joined };

struct ToolkitOption {
    std::u16string_view name;
    ToolkitValue value;
};

constexpr ToolkitOption toolkit_options[] = {
    {u"platform", ToolkitValue::next},
    {u"platformpluginpath", ToolkitValue::next},
    {u"platformtheme", ToolkitValue::next},
    {u"plugin", ToolkitValue::next},
    {u"qwindowgeometry", ToolkitValue::next},
    {u"qwindowicon", ToolkitValue::next},
    {u"qwindowtitle", ToolkitValue::next},
    {u"reverse", ToolkitValue::none},
    {u"session", ToolkitValue::next},
    {u"testability", ToolkitValue::none},
    {u"style", ToolkitValue::next_or_joined},
    {u"stylesheet", ToolkitValue::next_or_joined},
    {u"widgetcount", ToolkitValue::none},
    {u"qmljsdebugger", ToolkitValue::joined},
    // The X11 platform's own.
    {u"display", ToolkitValue::next},
    {u"geometry", ToolkitValue::next},
    {u"title", ToolkitValue::next},
    {u"icon", ToolkitValue::next},
    {u"name", ToolkitValue::next},
    {u"visual", ToolkitValue::next},
    {u"nograb", ToolkitValue::none},
    {u"dograb", ToolkitValue::none},
};

const ToolkitOption* toolkit_option(QStringView name) {
    for (const ToolkitOption& option : toolkit_options) {
        if (name == QStringView(option.name)) {
            return &option;
        }
    }
    return nullptr;
}

// One pass over the arguments. An option is written with one dash or two ("-data-dir" is
// "--data-dir"), its value after "=" or in the next argument; "--" ends the options.
class Reader {
public:
    Reader(const QStringList& arguments, const Wording& words) : arguments_(arguments), words_(words) {}

    CommandLine read() {
        bool options_ended = false;
        for (next_ = 1; next_ < arguments_.size();) {
            const QString& argument = arguments_[next_++];
            if (options_ended || !argument.startsWith(u'-') || argument == u"-") {
                positional_.append(argument);
            } else if (argument == u"--") {
                options_ended = true;
            } else {
                read_option(argument);
            }
        }
        return outcome();
    }

private:
    void read_option(const QString& argument) {
        const QStringView body = QStringView(argument).mid(argument.startsWith(u"--") ? 2 : 1);
        const qsizetype equals = body.indexOf(u'=');
        const QStringView name = equals < 0 ? body : body.left(equals);
        const std::optional<QString> joined =
            equals < 0 ? std::nullopt : std::optional<QString>(body.mid(equals + 1).toString());
        const QString typed = argument.left(argument.size() - body.size()) + name.toString();

        if (const ToolkitOption* option = toolkit_option(name)) {
            read_toolkit_option(*option, argument, typed, joined.has_value());
        } else if (name == u"h" || name == u"help") {
            read_switch(help_, typed, joined.has_value());
        } else if (name == u"v" || name == u"version") {
            read_switch(version_, typed, joined.has_value());
        } else if (name == u"data-dir") {
            if (joined) {
                data_dir_ = *joined;
            } else if (next_ < arguments_.size()) {
                data_dir_ = arguments_[next_++];
            } else {
                fail(words_.missing_value.arg(typed));
            }
        } else {
            fail(words_.unknown_option.arg(name));
        }
    }

    void read_switch(bool& set, const QString& typed, bool joined) {
        if (joined) {
            fail(words_.unexpected_value.arg(typed));
        }
        set = true;
    }

    void read_toolkit_option(const ToolkitOption& option, const QString& argument, const QString& typed, bool joined) {
        const bool takes_joined = option.value == ToolkitValue::joined || option.value == ToolkitValue::next_or_joined;
        const bool takes_next = option.value == ToolkitValue::next || option.value == ToolkitValue::next_or_joined;
        if (joined && !takes_joined) {
            fail(words_.unexpected_value.arg(typed));
            return;
        }
        toolkit_.push_back(encode_argument(argument));
        if (joined || !takes_next) {
            if (!joined && option.value == ToolkitValue::joined) {
                fail(words_.missing_value.arg(typed));
            }
            return;
        }
        if (next_ >= arguments_.size()) {
            fail(words_.missing_value.arg(typed));
            return;
        }
        toolkit_.push_back(encode_argument(arguments_[next_++]));
    }

    void fail(const QString& what) {
        if (!mistake_) {
            mistake_ = what;
        }
    }

    // A mistake goes before everything, then --help, then --version; --version wins over the rest.
    CommandLine outcome() const {
        if (mistake_) {
            return mistake(*mistake_);
        }
        if (help_) {
            return {0, words_.usage.toString(), {}, {}, {}};
        }
        if (version_) {
            return {0, u"lorvane "_s + program_version() + u'\n', {}, {}, {}};
        }
        CommandLine command_line;
        // The arguments that are no options are addresses (or lorvane: links), in order.
        command_line.addresses = positional_;
        if (data_dir_) {
            if (data_dir_->isEmpty()) {
                return mistake(words_.empty_data_dir.toString());
            }
            command_line.data_root = absolute_folder(*data_dir_);
        }
        command_line.toolkit_arguments = toolkit_;
        return command_line;
    }

    CommandLine mistake(const QString& what) const {
        return {usage_status, u"lorvane: "_s + what + u"\n\n"_s + words_.usage.toString(), {}, {}, {}};
    }

    const QStringList& arguments_;
    const Wording& words_;
    qsizetype next_ = 1;
    std::optional<QString> mistake_;
    bool help_ = false;
    bool version_ = false;
    std::optional<QString> data_dir_;
    QStringList positional_;
    std::vector<std::string> toolkit_;
};

} // namespace

MessageLanguage message_language(const char* lc_all, const char* lc_messages, const char* lang) {
    for (const char* value : {lc_all, lc_messages, lang}) {
        if (value != nullptr && *value != '\0') {
            return std::string_view(value).starts_with("zh") ? MessageLanguage::chinese : MessageLanguage::english;
        }
    }
    return MessageLanguage::english;
}

QString program_version() {
    return QString::fromLatin1(LORVANE_VERSION);
}

QString application_id() {
    return QString::fromLatin1(LORVANE_APP_ID);
}

CommandLine parse_command_line(const QStringList& arguments, MessageLanguage language) {
    return Reader(arguments, wording(language)).read();
}

CommandLine read_command_line(int argc, char* argv[]) {
    QStringList arguments;
#ifdef _WIN32
    // argv holds the arguments in the system's ANSI code page, which loses every character it lacks:
    // the system's own UTF-16 command line has them all.
    static_cast<void>(argc);
    static_cast<void>(argv);
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) {
            arguments.append(QString::fromWCharArray(wide[i]));
        }
        LocalFree(wide);
    }
#else
    for (int i = 0; i < argc; ++i) {
        arguments.append(decode_argument(argv[i]));
    }
#endif
    const MessageLanguage language =
        message_language(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    CommandLine command_line = parse_command_line(arguments, language);
    if (!command_line.message.isEmpty()) {
#ifdef _WIN32
        // A window program has no console of its own: the answer goes to the console it was started
        // from, unless its output was sent elsewhere.
        if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
            static_cast<void>(std::freopen("CONOUT$", "w", stdout));
            static_cast<void>(std::freopen("CONOUT$", "w", stderr));
        }
#endif
        std::FILE* out = command_line.exit_status == 0 ? stdout : stderr;
        std::fputs(command_line.message.toLocal8Bit().constData(), out);
        std::fflush(out);
    }
    return command_line;
}

} // namespace lorvane
