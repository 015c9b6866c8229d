#include "platform/data_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace lorvane {

namespace {

// A user's history of pages is nobody else's business: the folders made for the data under the user's
// data home are the user's alone, as the XDG base directory rules ask for.
constexpr mode_t private_folder_mode = 0700;
constexpr mode_t shared_folder_mode = 0777; // less the umask, as any new folder

Text without_trailing_separators(Text path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool is_directory(const Text& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const Text& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Makes the folder and every missing folder above it; true when the folder exists afterwards.
bool make_directories(const Text& path, mode_t mode) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const Text level = path.substr(0, end);
        if (!level.empty() && ::mkdir(level.c_str(), mode) != 0 && !is_directory(level)) {
            return false;
        }
        if (end == Text::npos) {
            break;
        }
    }
    return is_directory(path);
}

bool writable_folder(const Text& path) {
    return is_directory(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// Data/ beside the executable can be used when it is a folder the user may write in, or when it is
// missing and the executable's folder is one.
bool portable_data_usable(const Text& executable_folder) {
    const Text data = executable_folder + "/Data";
    if (exists(data)) {
        return writable_folder(data);
    }
    return writable_folder(executable_folder);
}

// A relative path against the current folder, once: the program changes into the data folder at
// start, and a relative path would then be resolved again from there.
Text made_absolute(const Text& path) {
    if (path.empty() || path.front() == '/') {
        return path;
    }
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return path;
        }
        buffer.resize(buffer.size() * 2);
    }
    const Text folder(buffer.data());
    return (folder == "/" ? Text() : folder) + "/" + path;
}

Text data_home(const char* xdg_data_home, const char* home) {
    if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
        return without_trailing_separators(xdg_data_home);
    }
    if (home != nullptr && home[0] != '\0') {
        return made_absolute(without_trailing_separators(home)) + "/.local/share";
    }
    return {};
}

} // namespace

UserFolders user_folders_from_environment() {
    return {std::getenv("XDG_DATA_HOME"), std::getenv("HOME")};
}

Text choose_data_root(const Text& explicit_root, const Text& executable_folder, const char* xdg_data_home,
                      const char* home) {
    if (!explicit_root.empty()) {
        const Text root = made_absolute(without_trailing_separators(explicit_root));
        make_directories(root, shared_folder_mode);
        return root;
    }
    if (portable_data_usable(executable_folder)) {
        return executable_folder;
    }
    const Text base = data_home(xdg_data_home, home);
    if (base.empty()) {
        return executable_folder;
    }
    const Text root = (base == "/" ? Text() : base) + "/lorvane";
    make_directories(root, private_folder_mode);
    return root;
}

} // namespace lorvane
