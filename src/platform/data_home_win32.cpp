#include "platform/data_home.h"

#include "platform/win32_text.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace lorvane {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

Text without_trailing_separators(Text path) {
    // "C:\" keeps its separator: without it, it would name the current folder of drive C.
    while (path.size() > 3 && is_separator(path.back())) {
        path.pop_back();
    }
    return path;
}

DWORD attributes_of(const Text& path) {
    return GetFileAttributesW(to_wide(path).c_str());
}

bool is_directory(const Text& path) {
    const DWORD attributes = attributes_of(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the user may make files in the folder. Windows answers this with the folder's access list
// and the user's rights together, so the folder is asked the one way that counts: a file is made in
// it and goes again at once.
bool writable_folder(const Text& path) {
    if (!is_directory(path)) {
        return false;
    }
    const std::wstring probe = to_wide(path) + L"\\.lorvane-probe-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

// Makes the folder and every missing folder above it; true when the folder exists afterwards.
bool make_directories(const Text& path) {
    for (std::size_t end = path.find_first_of("\\/", 3);; end = path.find_first_of("\\/", end + 1)) {
        const Text level = path.substr(0, end);
        if (!level.empty() && !is_directory(level)) {
            CreateDirectoryW(to_wide(level).c_str(), nullptr);
        }
        if (end == Text::npos) {
            break;
        }
    }
    return is_directory(path);
}

// Data\ beside the executable can be used when it is a folder the user may write in, or when it is
// missing and the executable's folder is one: a copy unpacked from the portable zip, or installed
// for the user alone.
bool portable_data_usable(const Text& executable_folder) {
    const Text data = executable_folder + "\\Data";
    if (attributes_of(data) != INVALID_FILE_ATTRIBUTES) {
        return writable_folder(data);
    }
    return writable_folder(executable_folder);
}

// A relative path against the current folder, once: the program changes into the data folder at
// start.
Text made_absolute(const Text& path) {
    const std::wstring wide = to_wide(path);
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return path;
    }
    std::wstring full(size, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (written == 0 || written >= size) {
        return path;
    }
    full.resize(written);
    return from_wide(full);
}

} // namespace

UserFolders user_folders_from_environment() {
    // %APPDATA% as GBK text, as every path of the program; kept for as long as the program runs.
    static const Text app_data = [] {
        const wchar_t* value = _wgetenv(L"APPDATA");
        return value != nullptr ? from_wide(value) : Text();
    }();
    return {app_data.empty() ? nullptr : app_data.c_str(), nullptr};
}

Text choose_data_root(const Text& explicit_root, const Text& executable_folder, const char* app_data,
                      const char* /*home: Windows has %APPDATA% for this*/) {
    if (!explicit_root.empty()) {
        const Text root = without_trailing_separators(made_absolute(explicit_root));
        make_directories(root);
        return root;
    }
    if (portable_data_usable(executable_folder)) {
        return executable_folder;
    }
    if (app_data == nullptr || app_data[0] == '\0') {
        return executable_folder;
    }
    const Text root = without_trailing_separators(app_data) + "\\Lorvane";
    make_directories(root);
    return root;
}

} // namespace lorvane
