#pragma once

// Where the program keeps its data: the folder that holds Data/. Chosen once at start, before any
// window reads the data file.

#include "text/text.h"

namespace lorvane {

// The user's folders that the choice falls back on, from the environment: on POSIX systems
// $XDG_DATA_HOME and $HOME, on Windows %APPDATA% (and no home). Either may be null.
struct UserFolders {
    const char* data_home = nullptr;
    const char* home = nullptr;
};
UserFolders user_folders_from_environment();

// The folder that holds Data/, without a trailing separator:
// - `explicit_root` (the command line's --data-dir, absolute) when it is not empty;
// - else `executable_folder`, when its Data/ exists and can be written, or is missing and can be made
//   there: the portable use the program always had, and the build folder;
// - else, on POSIX systems, "<xdg_data_home>/lorvane", with `xdg_data_home` used only when it is an
//   absolute path and "<home>/.local/share" in its place otherwise, as the XDG base directory rules
//   say; on Windows "<xdg_data_home>\Lorvane", `xdg_data_home` being %APPDATA% there;
// - else, with neither to go by, `executable_folder` again.
// The chosen folder is made, with its missing parents, when it is not the executable's; Data/ itself
// is left to the main window's start, which has always made it. The two environment values may be
// null.
Text choose_data_root(const Text& explicit_root, const Text& executable_folder, const char* xdg_data_home,
                      const char* home);

} // namespace lorvane
