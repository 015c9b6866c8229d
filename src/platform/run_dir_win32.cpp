/*
 * Windows versions of the directory helpers: the executable's folder comes from its module file
 * name, and directory creation and entry pass the program's text to the wide-character system
 * calls.
 */
#include "platform/run_dir.h"

#include "platform/win32_text.h"

#include <windows.h>

#include <string>

namespace lorvane {

Text run_dir() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return ".";
        }
        // A count equal to the buffer size means the path was cut short; only a smaller count is
        // the whole path.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2); // cut short: a longer buffer
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    // For example "C:\app\x.exe" gives "C:\app"; a name with no separator gives ".".
    return from_wide(separator == std::wstring::npos ? std::wstring(L".") : path.substr(0, separator));
}

bool make_directory(const Text& path) {
    const std::wstring wide = to_wide(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
        return true;
    }
    // Creation failed, but a directory already at the path still counts as success.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool enter_directory(const Text& path) {
    return SetCurrentDirectoryW(to_wide(path).c_str()) != 0;
}

} // namespace lorvane
