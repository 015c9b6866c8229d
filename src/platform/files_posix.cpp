#include "platform/files.h"

#include "text/beside.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace lorvane {

namespace {

// The folder and the name of a file path; a path without "/" is in the current directory.
std::pair<Text, Text> split_path(const Text& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == Text::npos) {
        return {".", path};
    }
    return {slash == 0 ? Text("/") : path.substr(0, slash), path.substr(slash + 1)};
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now; false when close reports an error (a write that did not reach the file).
    bool reset() {
        const bool ok = fd_ < 0 || ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }
    // Gives up the descriptor without closing it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// How often a change asks again for the lock another copy holds.
constexpr auto lock_retry_period = std::chrono::milliseconds(10);

// Reads the open regular file `fd` of `size` bytes to its end into `read.bytes`; sets the status to
// ok on success.
void read_into(int fd, std::size_t size, std::uint64_t largest, std::size_t room_to_grow, FileRead& read) {
    // The buffer is allocated once at the size fstat gives. The file may grow while it is read (and
    // files under /proc report no size at all), so reading goes on to the end, but what comes after
    // that size arrives in a small buffer and is appended: growing the big one would double its
    // capacity, and a long history would then hold twice its size in memory for as long as its
    // document lives.
    read.bytes.reserve(size + room_to_grow);
    read.bytes.resize(size);
    std::size_t got = 0;
    constexpr std::size_t tail_size = 64 * 1024;
    std::array<char, tail_size> tail;
    for (;;) {
        const bool in_place = got < read.bytes.size();
        char* const into = in_place ? read.bytes.data() + got : tail.data();
        const std::size_t room = in_place ? read.bytes.size() - got : tail.size();
        const ssize_t n = ::read(fd, into, room);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return;
        }
        if (n == 0) {
            break;
        }
        if (!in_place) {
            if (got + static_cast<std::size_t>(n) > largest) {
                return; // it grew past what the program holds
            }
            read.bytes.append(tail.data(), static_cast<std::size_t>(n));
        }
        got += static_cast<std::size_t>(n);
    }
    read.bytes.resize(got); // the file may also have shrunk
    read.status = FileReadStatus::ok;
}

// Writes the parts one after the other, as many at a time as the system takes in one call.
bool write_all(int fd, std::span<const std::string_view> parts) {
    std::vector<iovec> pending;
    pending.reserve(parts.size());
    for (const std::string_view part : parts) {
        if (!part.empty()) {
            pending.push_back({const_cast<char*>(part.data()), part.size()});
        }
    }
    for (std::size_t first = 0; first < pending.size();) {
        const auto count = static_cast<int>(std::min<std::size_t>(pending.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd, pending.data() + first, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        // Past the parts written whole, and into the one written in part.
        auto written = static_cast<std::size_t>(n);
        while (first < pending.size() && written >= pending[first].iov_len) {
            written -= pending[first].iov_len;
            ++first;
        }
        if (written > 0) {
            pending[first].iov_base = static_cast<char*>(pending[first].iov_base) + written;
            pending[first].iov_len -= written;
        }
    }
    return true;
}

std::size_t total_size(std::span<const std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) {
        size += part.size();
    }
    return size;
}

// The permission bits a new file gets from open(): 0666 less the process's umask. Read from
// /proc because umask() can only be asked by changing it.
mode_t new_file_mode() {
    constexpr mode_t usual_umask = 022;
    constexpr mode_t all_read_write = 0666;
    mode_t mask = usual_umask;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return all_read_write & ~mask;
}

bool sync_folder(const Text& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

// The temporary file of a change is "." + name + ".lorvane-new-" and six letters or digits, beside
// the file: a name only this program makes, so that removing leftovers never takes a file of the
// user's, such as ".URL.ini.backup".
constexpr std::string_view temporary_marker = ".lorvane-new-";
constexpr std::string_view temporary_letters = "XXXXXX";

Text temporary_prefix(const Text& name) {
    return "." + name + Text(temporary_marker);
}

// A copy of the program killed between making its temporary file and renaming it leaves that file
// behind, as large as the data file. Under the lock no other copy is writing one, so whatever
// temporary file is there now is such a leftover and goes.
void remove_leftover_temporaries(const Text& folder, const Text& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const Text prefix = temporary_prefix(name);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entry_name = entry->d_name;
        if (entry_name.size() != prefix.size() + temporary_letters.size() || !entry_name.starts_with(prefix)) {
            continue;
        }
        const std::string_view letters = entry_name.substr(prefix.size());
        const bool generated = std::all_of(letters.begin(), letters.end(),
                                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        if (generated) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// The file a change is written to: `path` itself, or, when `path` is a symbolic link, the file it
// finally points to, so that the link stays and its target gets the change. A link to nowhere names
// the file to be made.
Text write_target(const Text& path) {
    constexpr int most_links = 40; // as the kernel follows them
    Text target = path;
    for (int hop = 0; hop < most_links; ++hop) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return target;
        }
        Text link(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
            return target;
        }
        link.resize(static_cast<std::size_t>(n));
        target = link.starts_with('/') ? link : split_path(target).first + "/" + link;
    }
    return target;
}

// Rewrites the file where it stands, for a folder in which no new file can be made while the file
// itself is writable. A crash part-way can leave it cut short: only the temporary file's rename
// makes a change all or nothing.
bool rewrite_in_place(const Text& path, std::span<const std::string_view> parts) {
    const FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    return write_all(fd.get(), parts) && ::ftruncate(fd.get(), static_cast<off_t>(total_size(parts))) == 0 &&
           ::fsync(fd.get()) == 0;
}

// Closes `fd` on a thread kept for work beside (see start_beside); here when no thread can be had.
void let_go_in_background(FileDescriptor fd) {
    if (!fd.valid()) {
        return;
    }
    const auto held = std::make_shared<FileDescriptor>(std::move(fd));
    if (!start_beside([held] { held->reset(); })) {
        held->reset();
    }
}

} // namespace

// Writes the parts, one after the other, to a temporary file beside `path` and renames it over
// `path`, so that the file is always either the old one or the new one, also after a crash or a full
// disk.
bool replace_file(const Text& path, std::span<const std::string_view> parts, const FileRead& old) {
    const Text target = write_target(path);
    const auto [folder, name] = split_path(target);
    remove_leftover_temporaries(folder, name);
    Text temporary = folder + "/" + temporary_prefix(name) + Text(temporary_letters);
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) {
        // A folder the user may not write to, holding a file the user may: the file is rewritten
        // where it stands.
        const bool folder_refused = errno == EACCES || errno == EPERM;
        return folder_refused && old.status == FileReadStatus::ok && rewrite_in_place(target, parts);
    }
    bool ok = true;
    if (old.status == FileReadStatus::ok) {
        // As root we may be rewriting another user's file; it stays theirs where the system allows.
        if (::fchown(fd.get(), old.keeps.owner, old.keeps.group) != 0) {
            // Not permitted for an ordinary user, and not needed: the file was theirs already.
        }
        ok = ::fchmod(fd.get(), old.keeps.mode & 07777) == 0;
    } else {
        ok = ::fchmod(fd.get(), new_file_mode()) == 0;
    }
    ok = ok && write_all(fd.get(), parts) && ::fsync(fd.get()) == 0;
    ok = fd.reset() && ok;
    // The file that the rename replaces loses its last name, and freeing a long file's blocks takes
    // milliseconds: held open across the rename, it is freed when it is let go of, off the caller's way.
    FileDescriptor replaced(ok ? ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY) : -1);
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }

    // The new file is in place and its bytes are on the disk: the change has been made. Flushing
    // the folder makes the rename itself survive a power cut, where the file system allows it; a
    // folder that cannot be flushed does not undo the change.
    sync_folder(folder);
    // Only now: freeing the old file's blocks would otherwise be part of the folder's flush.
    let_go_in_background(std::move(replaced));
    return true;
}

namespace {

// Takes an exclusive flock on `fd`, waiting at most `patience` for another copy to let go.
bool lock_within_patience(int fd, std::chrono::milliseconds patience) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            return false;
        }
        std::this_thread::sleep_for(lock_retry_period);
    }
}

// True when `fd` is still the file at `path`: a lock file deleted (and perhaps made anew by another
// copy) while we waited locks nothing that other copies lock.
bool still_at(int fd, const Text& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// The advisory lock that serialises read-modify-write between copies of the program. It is taken on
// a file of its own because every change replaces the data file's inode. In a folder where no lock
// file can be made (nor is there one), no copy can replace the data file either, so every copy
// rewrites it in place and locks the data file itself. An invalid result means no lock: another copy
// held it too long, or nothing could be locked.
FileDescriptor lock_for(const Text& path, std::chrono::milliseconds patience) {
    const auto [folder, name] = split_path(path);
    const Text lock_path = folder + "/." + name + ".lock";
    constexpr mode_t lock_mode = 0666;
    constexpr int attempts = 3; // a lock file swapped under us twice in a row is no lock to rely on
    for (int attempt = 0; attempt < attempts; ++attempt) {
        FileDescriptor fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, lock_mode));
        Text locked_path = lock_path;
        if (!fd.valid()) {
            fd = FileDescriptor(::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC)); // another user's lock file
        }
        if (!fd.valid()) {
            locked_path = path;
            fd = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        }
        if (!fd.valid() || !lock_within_patience(fd.get(), patience)) {
            return FileDescriptor();
        }
        if (still_at(fd.get(), locked_path)) {
            return fd;
        }
    }
    return FileDescriptor();
}

} // namespace

FileRead read_regular_file(const Text& path, std::uint64_t largest, std::size_t room_to_grow) {
    FileRead read;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        read.status = errno == ENOENT ? FileReadStatus::absent : FileReadStatus::failed;
        return read;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > largest) {
        return read;
    }
    read.keeps = {info.st_mode, info.st_uid, info.st_gid};
    // Read-only as the Windows read-only attribute makes a file: no owner-write bit, or no write
    // access. access() alone would let root through.
    read.writable = (info.st_mode & S_IWUSR) != 0 && ::access(path.c_str(), W_OK) == 0;
    try {
        read_into(fd.get(), static_cast<std::size_t>(info.st_size), largest, room_to_grow, read);
    } catch (const std::bad_alloc&) {
        // A file too large for the memory there is: unreadable, rather than the end of the program.
        read.bytes = Text();
        read.status = FileReadStatus::failed;
    }
    return read;
}

void FileLock::release() {
    if (handle_ != no_handle) {
        ::close(static_cast<int>(handle_)); // the flock goes with the descriptor
        handle_ = no_handle;
    }
}

FileLock FileLock::take(const Text& path, std::chrono::milliseconds patience) {
    FileDescriptor fd = lock_for(path, patience);
    return fd.valid() ? FileLock(fd.release()) : FileLock();
}

} // namespace lorvane
