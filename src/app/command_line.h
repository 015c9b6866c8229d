#pragma once

// The command line: --help, --version and --data-dir DIR, and Qt's own standard options (-style,
// -platform, -reverse, ...), which go on to the toolkit as every Qt program takes them. It is read
// before the toolkit starts, so that --help and --version answer without a screen.

#include "text/text.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace lorvane {

// The language of what the command line prints: Chinese where the user's locale is Chinese, English
// elsewhere. The windows are Chinese whatever the locale.
enum class MessageLanguage { english, chinese };

// The language the locale's variables ask for, taken as the C library takes them: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty decides; "zh" in front is Chinese.
// A null pointer stands for a variable that is not set.
MessageLanguage message_language(const char* lc_all, const char* lc_messages, const char* lang);

struct CommandLine {
    // Set when the program is to end at once: 0 after --help or --version, 2 after a mistake in the
    // command line (an unknown option, a missing value, an argument the program takes none of).
    std::optional<int> exit_status;
    // What to print before ending: the answer, or the mistake followed by the usage.
    QString message;
    // The folder --data-dir names, made absolute against the current folder; empty without it.
    Text data_root;
    // The arguments that are no options, in order: addresses to combine and open, "lorvane:" links.
    QStringList addresses{};
    // Qt's standard options with their values, in the order given and byte for byte as given, for
    // the toolkit (after the program's name).
    std::vector<std::string> toolkit_arguments;
};

// `arguments` starts with the program's name, as argv does.
CommandLine parse_command_line(const QStringList& arguments, MessageLanguage language = MessageLanguage::english);

// parse_command_line over argv (on Windows over the system's UTF-16 command line, which holds the
// characters the ANSI code page of argv lacks), in the language of the locale's variables; the message, if any, is
// printed, to standard output after --help or --version and to standard error after a mistake.
CommandLine read_command_line(int argc, char* argv[]);

// The project's version, as CMake's project() gives it.
QString program_version();

// The reverse-DNS id of the desktop entry, the icons and the metainfo.
QString application_id();

} // namespace lorvane
