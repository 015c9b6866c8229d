#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>

#include <cstdio>
#include <filesystem>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

constexpr int usage_status = 2;

// File system paths are bytes; the option's value goes back to the bytes it came from. A relative one
// is taken from the folder the program was started in, which start-up leaves. ".." stays for the file
// system to follow, since a folder above it may be a link.
Text absolute_folder(const QString& value) {
    const std::filesystem::path path(QFile::encodeName(value).toStdString());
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

    if (!parser.parse(arguments)) {
        return mistake(parser.errorText(), parser);
    }
    if (parser.isSet(help)) {
        return {0, usage(parser), {}};
    }
    if (parser.isSet(version)) {
        return {0, u"lorvane "_s + program_version() + u'\n', {}};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return mistake(u"Unexpected argument '%1'."_s.arg(parser.positionalArguments().constFirst()), parser);
    }
    CommandLine command_line;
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
        arguments.append(QFile::decodeName(argv[i]));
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
