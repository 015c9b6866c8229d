#pragma once

// The data file's writes counted, for the tests that hold the program to batching its writes.

#include "data_dir.h"

#include <QFile>

#ifdef _WIN32
#include <windows.h>
// windows.h names its ANSI and wide functions by macros; this one would rename lorvane::MessageBox.
#undef MessageBox
#else
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <string_view>

namespace lorvane::test {

// Counts the writes of the data file: each one writes a new file of its own, named
// ".URL.ini.lorvane-new-" and six letters or digits, beside URL.ini first. (The renames onto URL.ini
// would not do: the kernel merges such events of one name while they wait to be read.)
#ifdef _WIN32
// Windows reports the folder's changes to a read that waits beside the program, as the folder's
// handle collects them between reads.
class DataFileWrites {
public:
    explicit DataFileWrites(const DataDir& dir)
        : folder_(CreateFileW(reinterpret_cast<const wchar_t*>(dir.data_folder().utf16()), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)),
          done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        ask();
    }
    ~DataFileWrites() {
        CancelIo(folder_);
        DWORD ignored = 0;
        GetOverlappedResult(folder_, &read_, &ignored, TRUE);
        CloseHandle(folder_);
        CloseHandle(done_);
    }
    DataFileWrites(const DataFileWrites&) = delete;
    DataFileWrites& operator=(const DataFileWrites&) = delete;

    // The writes since the last call (or since it was made).
    int count() const {
        int writes = 0;
        DWORD length = 0;
        while (GetOverlappedResult(folder_, &read_, &length, FALSE)) {
            for (DWORD at = 0; length > 0;) {
                const auto* event = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + at);
                const std::wstring_view name(event->FileName, event->FileNameLength / sizeof(wchar_t));
                writes += event->Action == FILE_ACTION_ADDED && name.starts_with(L".URL.ini.lorvane-new-") ? 1 : 0;
                if (event->NextEntryOffset == 0) {
                    break;
                }
                at += event->NextEntryOffset;
            }
            if (!ask()) {
                break;
            }
        }
        return writes;
    }

private:
    bool ask() const {
        read_ = OVERLAPPED{};
        read_.hEvent = done_;
        return ReadDirectoryChangesW(folder_, buffer_, sizeof buffer_, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr,
                                     &read_, nullptr) != 0;
    }

    HANDLE folder_;
    HANDLE done_;
    mutable OVERLAPPED read_{};
    alignas(DWORD) mutable char buffer_[65536];
};
#else
class DataFileWrites {
public:
    explicit DataFileWrites(const DataDir& dir) : watch_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(watch_, QFile::encodeName(dir.data_folder()).constData(), IN_CREATE);
    }
    ~DataFileWrites() { close(watch_); }
    DataFileWrites(const DataFileWrites&) = delete;
    DataFileWrites& operator=(const DataFileWrites&) = delete;

    // The writes since the last call (or since it was made).
    int count() const {
        int writes = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = read(watch_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                writes += event->len > 0 && std::string_view(event->name).starts_with(".URL.ini.lorvane-new-") ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return writes;
    }

private:
    int watch_;
};
#endif

} // namespace lorvane::test
