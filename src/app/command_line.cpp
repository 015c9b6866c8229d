#include "app/command_line.h"

#include "text/gbk.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>

#include <cstdio>
#include <filesystem>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

constexpr int usage_status = 2;

// Arguments are bytes. Each comes into the parser as text and goes back to the very bytes it came
// from: well-formed UTF-8 as its characters, every other byte as the lone surrogate U+DC00 + byte,
// which no well-formed UTF-8 can give (the "surrogate escape"), so a folder named in another
// encoding is the folder the user named and not one with U+FFFD in its name.
constexpr char16_t escape_base = 0xDC00;

QString decode_argument(std::string_view bytes) {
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

// The parser names the program by the toolkit's record of argv, which does not exist yet while the
// command line is read; its first line is written here instead.
QString usage(const QCommandLineParser& parser) {
    const QString text = parser.helpText();
    return u"Usage: lorvane [options]"_s + text.mid(text.indexOf(u'\n'));
}

CommandLine mistake(const QString& what, const QCommandLineParser& parser) {
    return {usage_status, u"lorvane: "_s + what + u"\n\n"_s + usage(parser), {}};
}

} // namespace

QString program_version() {
    return QString::fromLatin1(LORVANE_VERSION);
}

QString application_id() {
    return QString::fromLatin1(LORVANE_APP_ID);
}

CommandLine parse_command_line(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-data-dir" reads as "--data-dir", not as six one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        u"Lorvane 链接组合工具: opens a video page through a parse service's address in the browser."_s);
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Shows this help and ends."_s);
    const QCommandLineOption version({u"v"_s, u"version"_s}, u"Shows the version and ends."_s);
    const QCommandLineOption data_dir(
        u"data-dir"_s,
        u"Keeps the data in <folder>/Data. Without it: Data/ beside the program when that can be written, "
        "else $XDG_DATA_HOME/lorvane/Data (~/.local/share/lorvane/Data)."_s,
        u"folder"_s);
    parser.addOptions({help, version, data_dir});
    parser.addPositionalArgument(u"address"_s,
                                 u"Combined with the default link and opened, as if pasted; also a lorvane: link."_s,
                                 u"[address...]"_s);

    if (!parser.parse(arguments)) {
        return mistake(parser.errorText(), parser);
    }
    if (parser.isSet(help)) {
        return {0, usage(parser), {}};
    }
    if (parser.isSet(version)) {
        return {0, u"lorvane "_s + program_version() + u'\n', {}};
    }
    CommandLine command_line;
    command_line.addresses = parser.positionalArguments();
    if (parser.isSet(data_dir)) {
        const QString folder = parser.value(data_dir);
        if (folder.isEmpty()) {
            return mistake(u"--data-dir needs a folder."_s, parser);
        }
        command_line.data_root = absolute_folder(folder);
    }
    return command_line;
}

CommandLine read_command_line(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(decode_argument(argv[i]));
    }
    CommandLine command_line = parse_command_line(arguments);
    if (!command_line.message.isEmpty()) {
        std::FILE* out = command_line.exit_status == 0 ? stdout : stderr;
        std::fputs(command_line.message.toLocal8Bit().constData(), out);
        std::fflush(out);
    }
    return command_line;
}

} // namespace lorvane
