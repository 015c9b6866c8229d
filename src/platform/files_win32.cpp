#include "platform/files.h"

#include "platform/win32_text.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <utility>

namespace lorvane {

namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~FileHandle() { reset(); }
    FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool reset() {
        const bool ok = !valid() || CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return ok;
    }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

private:
    HANDLE handle_;
};

// Other copies of the program, and this one, may read, replace or delete the file while it is open.
constexpr DWORD share_everything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr auto lock_retry_period = std::chrono::milliseconds(10);

// The folder and the name of a path; a path without a separator is in the current folder.
std::pair<Text, Text> split_path(const Text& path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == Text::npos) {
        return {".", path};
    }
    return {path.substr(0, separator), path.substr(separator + 1)};
}

bool read_exactly(HANDLE file, char* into, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        constexpr std::size_t most_at_once = 1u << 30;
        DWORD n = 0;
        if (!ReadFile(file, into + got, static_cast<DWORD>(std::min(size - got, most_at_once)), &n, nullptr)) {
            return false;
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    return true;
}

bool write_all(HANDLE file, std::span<const std::string_view> parts) {
    for (std::string_view part : parts) {
        while (!part.empty()) {
            constexpr std::size_t most_at_once = 1u << 30;
            DWORD n = 0;
            if (!WriteFile(file, part.data(), static_cast<DWORD>(std::min(part.size(), most_at_once)), &n, nullptr) ||
                n == 0) {
                return false;
            }
            part.remove_prefix(n);
        }
    }
    return true;
}

// The temporary file of a change is "." + name + ".lorvane-new-" and six letters or digits, beside
// the file, as on the other systems: a name only this program makes.
constexpr std::wstring_view temporary_marker = L".lorvane-new-";
constexpr std::size_t temporary_letters = 6;

std::wstring temporary_prefix(const std::wstring& folder, const std::wstring& name) {
    return folder + L"\\." + name + std::wstring(temporary_marker);
}

// A copy of the program that ended between making its temporary file and moving it into place left
// it behind. Under the lock no other copy is writing one, so whatever is there now goes.
void remove_leftover_temporaries(const std::wstring& folder, const std::wstring& name) {
    const std::wstring prefix = L"." + name + std::wstring(temporary_marker);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\" + prefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring_view entry = found.cFileName;
        if (entry.size() != prefix.size() + temporary_letters || !entry.starts_with(prefix)) {
            continue;
        }
        const std::wstring_view letters = entry.substr(prefix.size());
        if (std::all_of(letters.begin(), letters.end(), [](wchar_t c) { return std::iswalnum(c) != 0; })) {
            DeleteFileW((folder + L"\\" + std::wstring(entry)).c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Makes a new temporary file beside the data file; its path is left in `temporary`.
FileHandle make_temporary(const std::wstring& prefix, std::wstring& temporary) {
    constexpr std::wstring_view letters = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::minstd_rand random(static_cast<unsigned>(GetCurrentProcessId() ^ GetTickCount()));
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        temporary = prefix;
        for (std::size_t k = 0; k < temporary_letters; ++k) {
            temporary.push_back(letters[random() % letters.size()]);
        }
        FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
        if (file.valid() || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return FileHandle();
}

// Rewrites the file where it stands, for a folder in which no new file can be made while the file
// itself may be written. A crash part-way can leave it cut short.
bool rewrite_in_place(const std::wstring& path, std::span<const std::string_view> parts) {
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, share_everything, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() && write_all(file.get(), parts) && SetEndOfFile(file.get()) && FlushFileBuffers(file.get());
}

} // namespace

FileRead read_regular_file(const Text& path, std::uint64_t largest, std::size_t room_to_grow) {
    FileRead read;
    const std::wstring wide = to_wide(path);
    const FileHandle file(CreateFileW(wide.c_str(), GENERIC_READ, share_everything, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        read.status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileReadStatus::absent
                                                                                     : FileReadStatus::failed;
        return read;
    }
    // A folder cannot be opened this way at all; a device or a pipe can, and is no data file.
    LARGE_INTEGER size{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        static_cast<std::uint64_t>(size.QuadPart) > largest) {
        return read;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    read.writable = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    try {
        const auto expected = static_cast<std::size_t>(size.QuadPart);
        read.bytes.reserve(expected + room_to_grow);
        read.bytes.resize(expected);
        std::size_t got = 0;
        if (!read_exactly(file.get(), read.bytes.data(), expected, got)) {
            read.bytes = Text();
            return read;
        }
        read.bytes.resize(got);
        // The file may have grown since its size was asked: the rest comes in small pieces.
        constexpr std::size_t tail_size = 64 * 1024;
        std::array<char, tail_size> tail;
        for (std::size_t n = 0; got == expected;) {
            if (!read_exactly(file.get(), tail.data(), tail.size(), n)) {
                read.bytes = Text();
                return read;
            }
            if (n == 0) {
                break;
            }
            if (read.bytes.size() + n > largest) {
                read.bytes = Text();
                return read;
            }
            read.bytes.append(tail.data(), n);
        }
    } catch (const std::bad_alloc&) {
        read.bytes = Text();
        return read;
    }
    read.status = FileReadStatus::ok;
    return read;
}

bool replace_file(const Text& path, std::span<const std::string_view> parts, const FileRead& old) {
    const auto [folder_text, name_text] = split_path(path);
    const std::wstring folder = to_wide(folder_text);
    const std::wstring name = to_wide(name_text);
    const std::wstring target = to_wide(path);
    remove_leftover_temporaries(folder, name);
    std::wstring temporary;
    FileHandle file = make_temporary(temporary_prefix(folder, name), temporary);
    if (!file.valid()) {
        // A folder the user may not write to, holding a file the user may: rewritten where it stands.
        return GetLastError() == ERROR_ACCESS_DENIED && old.status == FileReadStatus::ok &&
               rewrite_in_place(target, parts);
    }
    // The bytes are on the disk before the new file takes the old one's place.
    bool ok = write_all(file.get(), parts) && FlushFileBuffers(file.get());
    ok = file.reset() && ok;
    // One step: the file at `path` is the old one or the new one; the move itself is on the disk when
    // the call returns.
    ok = ok && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DeleteFileW(temporary.c_str());
    }
    return ok;
}

void FileLock::release() {
    if (handle_ != no_handle) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_)); // the lock goes with the handle
        handle_ = no_handle;
    }
}

FileLock FileLock::take(const Text& path, std::chrono::milliseconds patience) {
    const auto [folder, name] = split_path(path);
    FileHandle file(CreateFileW(to_wide(folder + "\\." + name + ".lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                                share_everything, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!file.valid()) {
        // A folder where no lock file can be made: every copy locks the data file itself.
        file = FileHandle(CreateFileW(to_wide(path).c_str(), GENERIC_READ, share_everything, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    if (!file.valid()) {
        return {};
    }
    // Windows locks keep other handles from reading the bytes they cover, so the lock covers one
    // byte far beyond the end of any data file, where nobody reads.
    constexpr DWORD locked_offset_high = 0x7FFFFFFF;
    const auto give_up = std::chrono::steady_clock::now() + patience;
    for (;;) {
        OVERLAPPED where{};
        where.OffsetHigh = locked_offset_high;
        if (LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
            return FileLock(reinterpret_cast<std::intptr_t>(file.release()));
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= give_up) {
            return {};
        }
        std::this_thread::sleep_for(lock_retry_period);
    }
}

} // namespace lorvane
