#pragma once

// The data file's writes counted, for the tests that hold the program to batching its writes.

#include "data_dir.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <string_view>

namespace lorvane::test {

// Counts the writes of the data file: each one writes a new file of its own, named
// ".URL.ini.lorvane-new-" and six letters or digits, beside URL.ini first. (The renames onto URL.ini
// would not do: the kernel merges such events of one name while they wait to be read.)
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

} // namespace lorvane::test
