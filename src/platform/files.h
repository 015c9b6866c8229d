#pragma once

// The data file on the disk: read whole, replaced all at once, and the lock under which one copy of
// the program at a time reads, changes and writes it. The POSIX and the Win32 halves live in
// files_posix.cpp and files_win32.cpp; the store above knows neither.

#include "text/text.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace lorvane {

enum class FileReadStatus { ok, absent, failed };

// What the replacement of a file keeps of the one it replaces. On POSIX systems, its permission bits
// and its owner; Windows keeps the file's attributes and security itself.
struct FileKeeps {
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
};

struct FileRead {
    FileReadStatus status = FileReadStatus::failed;
    Text bytes;
    // False for a read-only file (no owner-write bit or no write access here; the read-only
    // attribute on Windows): the program leaves it as it is. An absent file can be written.
    bool writable = true;
    FileKeeps keeps;
};

// Reads a regular file whole. A directory, a FIFO, a device or anything else in its place is a
// failure, and so is a file larger than `largest`. The buffer gets `room_to_grow` bytes of spare
// capacity beyond the file's size, so that the usual change happens in place.
FileRead read_regular_file(const Text& path, std::uint64_t largest, std::size_t room_to_grow);

// Writes the parts, one after the other, to a new file beside `path` (or beside the file a symbolic
// link `path` points to) and puts it in the place of the old one in one step, with its bytes on the
// disk first: the file is the old one or the new one, after a crash or a full disk too. In a folder
// that refuses new files, an existing file the user may write is rewritten where it stands.
// `old` is what read_regular_file gave for `path` just before.
bool replace_file(const Text& path, std::span<const std::string_view> parts, const FileRead& old);

// An exclusive lock that copies of the program take before they read, change and write the file at
// `path`. It is taken on a file of its own beside it ("." + name + ".lock"), since every change
// replaces the data file; where no lock file can be had, on the data file itself.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return handle_ != no_handle; }

    // Waits at most `patience` for another copy to let go; a lock that is not held comes back when it
    // does not, or when nothing could be locked.
    static FileLock take(const Text& path, std::chrono::milliseconds patience);

private:
    static constexpr std::intptr_t no_handle = -1;
    explicit FileLock(std::intptr_t handle) : handle_(handle) {}
    void release();

    std::intptr_t handle_ = no_handle; // a descriptor, or a Windows HANDLE
};

} // namespace lorvane
