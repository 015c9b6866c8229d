// The floor and the machine's own limits beside it: what reading the data file and writing a file of
// its size cost before the program does anything with the bytes.

#include "cases.h"
#include "data_files.h"
#include "measure.h"

#include "store/data_file.h"
#include "store/snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace lorvane::bench {

namespace {

// Beside the data file, in the same folder and so on the same disk; never a name the program reads.
constexpr const char* written_file_name = "/write-limit.tmp";
constexpr mode_t written_file_mode = 0644;

// Reads the whole file from the page cache into one buffer that is not zero-filled first, and counts
// its line ends, so that the reading cannot be left out by the compiler.
double scan_once(const ProgramFolder& folder) {
    const Stopwatch watch;
    const int fd = ::open(folder.data().path().c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        fail("cannot open the data file to scan it");
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    std::size_t read = 0;
    while (read < size) {
        const ssize_t got = ::read(fd, buffer.get() + read, size - read);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        read += static_cast<std::size_t>(got);
    }
    ::close(fd);
    std::size_t lines = 0;
    const char* const end = buffer.get() + read;
    for (const char* at = buffer.get();; ++at) {
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (at == nullptr) {
            break;
        }
        ++lines;
    }
    const double ms = watch.elapsed_ms();
    if (read != folder.file_bytes() || lines != generated_line_count(folder.records())) {
        fail("the scan did not read every line of the data file");
    }
    return ms;
}

// Replaces a file of the data file's size beside it the least way that survives a crash: the bytes
// in one write to a new file, flushed to the disk, renamed over the old file, and the folder flushed
// so that the rename is on the disk too. That is what every change of the data file must do; the old
// file is put in place and the new one removed outside the time.
double write_once(const ProgramFolder& folder) {
    const Text folder_path = folder.data().folder_path();
    const Text path = folder_path + written_file_name;
    const Text replaced = path + ".old";
    const Text& bytes = folder.bytes();
    const auto write_file = [&bytes](const Text& name) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, written_file_mode);
        if (fd < 0) {
            fail("cannot create a file in the Data folder");
        }
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                break;
            }
            written += static_cast<std::size_t>(put);
        }
        const bool flushed = ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        return written == bytes.size() && flushed && closed;
    };
    if (!write_file(replaced)) {
        fail("cannot write a file of the data file's size to the disk");
    }
    const Stopwatch watch;
    const bool written = write_file(path);
    const bool renamed = written && ::rename(path.c_str(), replaced.c_str()) == 0;
    const int folder_fd = ::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool folder_flushed = folder_fd >= 0 && ::fsync(folder_fd) == 0;
    const double ms = watch.elapsed_ms();
    if (folder_fd >= 0) {
        ::close(folder_fd);
    }
    ::unlink(path.c_str());
    ::unlink(replaced.c_str());
    if (!written || !renamed || !folder_flushed) {
        fail("cannot replace a file of the data file's size on the disk");
    }
    return ms;
}

// The program's one read of the file with the history's key listing, as every history action starts.
double read_and_list_once(const ProgramFolder& folder) {
    const Stopwatch watch;
    const DataSnapshot data = DataSnapshot::load(folder.data());
    // The listing the history window uses: the keys as parts of the file's bytes.
    const std::vector<TextSpan> keys = data.list_section_key_spans(section_header(history_section()));
    const double ms = watch.elapsed_ms();
    if (keys.size() != folder.records()) {
        fail("the floor's read did not list every record");
    }
    return ms;
}

} // namespace

Spread time_scan(const ProgramFolder& folder, int repetitions) {
    folder.restore();
    return median_of_runs(repetitions, [&] { return scan_once(folder); });
}

Spread time_machine_write(const ProgramFolder& folder, int repetitions) {
    return median_of_runs(repetitions, machine_write_run(folder));
}

Run machine_write_run(const ProgramFolder& folder) {
    return [&folder] { return write_once(folder); };
}

Run read_and_list_run(const ProgramFolder& folder) {
    return [&folder] {
        folder.restore_if_changed();
        return read_and_list_once(folder);
    };
}

FloorTimes time_floor(const ProgramFolder& folder, int repetitions) {
    const std::vector<std::vector<double>> times =
        times_in_turn(repetitions, {read_and_list_run(folder), machine_write_run(folder)});
    return {spread_of(summed(times[0], times[1])), spread_of(times[0]), spread_of(times[1])};
}

} // namespace lorvane::bench
