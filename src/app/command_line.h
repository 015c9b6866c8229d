#pragma once

// The command line: --help, --version and --data-dir DIR. It is read before the toolkit starts, so
// that the first two answer without a screen.

#include "text/text.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lorvane {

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
};

// `arguments` starts with the program's name, as argv does.
CommandLine parse_command_line(const QStringList& arguments);

// parse_command_line over argv; the message, if any, is printed, to standard output after --help or
// --version and to standard error after a mistake.
CommandLine read_command_line(int argc, char* argv[]);

// The project's version, as CMake's project() gives it.
QString program_version();

// The reverse-DNS id of the desktop entry, the icons and the metainfo.
QString application_id();

} // namespace lorvane
