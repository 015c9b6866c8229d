// The profile facility's side that touches the disk: reading a file whole, replacing it
// atomically, and the lock that serialises the copies of the program.

#include "store/profile.h"

#include "store/file_encoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <optional>
#include <span>
#include <sys/file.h>
#include <system_error>
#include <sys/stat.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lorvane::profile {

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

private:
    int fd_;
};

// How long a change waits for another copy of the program to finish its own, and how often it asks.
constexpr auto lock_patience = std::chrono::seconds(5);
constexpr auto lock_retry_period = std::chrono::milliseconds(10);

// The largest data file the program reads. A history this large would be some million records; a
// file beyond it is no data file the program wrote, and holding it would cost the memory of several
// copies of it.
constexpr std::uint64_t largest_readable_file = 256ull * 1024 * 1024;

enum class ReadStatus { ok, absent, failed };

struct FileState {
    ReadStatus status = ReadStatus::failed;
    Text bytes; // as GBK
    struct stat info {};
    // False for a file read from another encoding whose text GBK cannot hold whole: writing it as
    // GBK would lose characters, so it is not written.
    bool writable_as_gbk = true;
};

void read_into(int fd, FileState& state);

// A file saved by an editor that ends its lines with LF alone holds no CR LF at all. It is read as
// if each LF were CR LF, and so the first change writes it with CR LF throughout. In a file that has
// CR LF line ends, a lone LF stays part of its line: old records whose title held a line break keep
// their address.
void use_crlf_line_ends(Text& bytes) {
    if (bytes.find('\n') == Text::npos || bytes.find("\r\n") != Text::npos) {
        return;
    }
    const auto lf_count = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    Text converted;
    converted.reserve(bytes.size() + lf_count);
    for (const char c : bytes) {
        if (c == '\n') {
            converted.push_back('\r');
        }
        converted.push_back(c);
    }
    bytes = std::move(converted);
}

// Reads a regular file whole. A directory, a FIFO, a device or anything else in its place is a
// failure, and so is a file too large to hold: the program then treats it as unreadable instead of
// ending for want of memory.
FileState read_whole(const Text& path) {
    FileState state;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        state.status = errno == ENOENT ? ReadStatus::absent : ReadStatus::failed;
        return state;
    }
    if (::fstat(fd.get(), &state.info) != 0 || !S_ISREG(state.info.st_mode) ||
        static_cast<std::uint64_t>(state.info.st_size) > largest_readable_file) {
        return state;
    }
    try {
        read_into(fd.get(), state);
        if (state.status == ReadStatus::ok) {
            // A file without a mark, as every file the program writes, is used as it was read.
            if (const FileEncoding encoding = encoding_of(state.bytes); encoding != FileEncoding::gbk) {
                GbkText text = text_as_gbk(state.bytes, encoding);
                state.bytes = std::move(text.text);
                state.writable_as_gbk = text.exact;
            }
            use_crlf_line_ends(state.bytes);
        }
    } catch (const std::bad_alloc&) {
        state.bytes = Text();
        state.status = ReadStatus::failed;
    }
    return state;
}

// Reads the open regular file `fd` to its end into `state.bytes`; sets the status to ok on success.
void read_into(int fd, FileState& state) {
    // The buffer is allocated once at the size fstat gives. The file may grow while it is read (and
    // files under /proc report no size at all), so reading goes on to the end, but what comes after
    // that size arrives in a small buffer and is appended: growing the big one would double its
    // capacity, and a long history would then hold twice its size in memory for as long as its
    // document lives.
    // A little room beyond the size lets the usual change, a line added or a value set, happen in
    // place instead of copying the whole text into a larger buffer.
    constexpr std::size_t room_for_a_change = 16 * 1024;
    state.bytes.reserve(static_cast<std::size_t>(state.info.st_size) + room_for_a_change);
    state.bytes.resize(static_cast<std::size_t>(state.info.st_size));
    std::size_t got = 0;
    constexpr std::size_t tail_size = 64 * 1024;
    std::array<char, tail_size> tail;
    for (;;) {
        const bool in_place = got < state.bytes.size();
        char* const into = in_place ? state.bytes.data() + got : tail.data();
        const std::size_t room = in_place ? state.bytes.size() - got : tail.size();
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
            if (got + static_cast<std::size_t>(n) > largest_readable_file) {
                return; // it grew past what the program holds
            }
            state.bytes.append(tail.data(), static_cast<std::size_t>(n));
        }
        got += static_cast<std::size_t>(n);
    }
    state.bytes.resize(got); // the file may also have shrunk
    state.status = ReadStatus::ok;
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

// Closes `fd` on a thread of its own; at once when no thread can be started.
void let_go_in_background(FileDescriptor fd) {
    if (!fd.valid()) {
        return;
    }
    try {
        std::thread([held = std::move(fd)]() mutable { held.reset(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the descriptor closes here, as the lambda that held it goes.
    }
}

// Writes the parts, one after the other, to a temporary file beside `path` and renames it over
// `path`, so that the file is always either the old one or the new one, also after a crash or a full
// disk.
bool replace_file(const Text& path, std::span<const std::string_view> parts, const FileState& old) {
    const Text target = write_target(path);
    const auto [folder, name] = split_path(target);
    remove_leftover_temporaries(folder, name);
    Text temporary = folder + "/" + temporary_prefix(name) + Text(temporary_letters);
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) {
        // A folder the user may not write to, holding a file the user may: the file is rewritten
        // where it stands.
        const bool folder_refused = errno == EACCES || errno == EPERM;
        return folder_refused && old.status == ReadStatus::ok && rewrite_in_place(target, parts);
    }
    bool ok = true;
    if (old.status == ReadStatus::ok) {
        // As root we may be rewriting another user's file; it stays theirs where the system allows.
        if (::fchown(fd.get(), old.info.st_uid, old.info.st_gid) != 0) {
            // Not permitted for an ordinary user, and not needed: the file was theirs already.
        }
        ok = ::fchmod(fd.get(), old.info.st_mode & 07777) == 0;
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

// Read-only as the Windows read-only attribute makes a file: no owner-write bit, or no write access.
// access() alone would let root through.
bool is_writable(const Text& path, const FileState& state) {
    return state.status == ReadStatus::absent ||
           ((state.info.st_mode & S_IWUSR) != 0 && ::access(path.c_str(), W_OK) == 0);
}

// Takes an exclusive flock on `fd`, waiting at most lock_patience for another copy to let go.
bool lock_within_patience(int fd) {
    const auto give_up = std::chrono::steady_clock::now() + lock_patience;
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
FileDescriptor lock_for(const Text& path) {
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
        if (!fd.valid() || !lock_within_patience(fd.get())) {
            return FileDescriptor();
        }
        if (still_at(fd.get(), locked_path)) {
            return fd;
        }
    }
    return FileDescriptor();
}

} // namespace

std::optional<Text> read_file(const Text& path) {
    FileState state = read_whole(path);
    if (state.status != ReadStatus::ok) {
        return std::nullopt;
    }
    return std::move(state.bytes);
}

namespace {

// Reads `path` and writes back the parts that `parts_to_write` makes of its document, all under the
// lock, the write atomic; nothing is written when it gives no parts. Without the lock nothing is
// written, but a change that needs no writing still holds.
bool write_under_lock(const Text& path,
                      const std::function<std::optional<std::vector<std::string_view>>(Document&)>& parts_to_write) {
    const FileDescriptor lock = lock_for(path);
    FileState state = read_whole(path);
    if (state.status == ReadStatus::failed) {
        return false;
    }
    Document document(std::move(state.bytes));
    const std::optional<std::vector<std::string_view>> parts = parts_to_write(document);
    if (!parts) {
        return true;
    }
    return lock.valid() && state.writable_as_gbk && is_writable(path, state) && replace_file(path, *parts, state);
}

} // namespace

bool update(const Text& path, const std::function<bool(Document&)>& change) {
    return write_under_lock(path, [&change](Document& document) {
        return change(document) ? std::optional(std::vector<std::string_view>{document.bytes()}) : std::nullopt;
    });
}

bool delete_keys(const Text& path, std::string_view section, const TextList& keys, std::vector<bool>& removed) {
    removed.assign(keys.size(), false);
    return write_under_lock(path, [&](const Document& document) {
        const std::vector<TextSpan> dropped = document.lines_of_keys(section, keys, removed);
        return dropped.empty() ? std::nullopt : std::optional(parts_outside(document.bytes(), dropped));
    });
}

Text read_value(const Text& path, std::string_view section, std::string_view key) {
    std::optional<Text> bytes = read_file(path);
    if (!bytes) {
        return {};
    }
    return Document(std::move(*bytes)).value(section, key).value_or(Text());
}

bool write_value(const Text& path, std::string_view section, std::string_view key, std::string_view value) {
    if (!is_valid_section(section) || !is_valid_key(key)) {
        return false;
    }
    return update(path, [&](Document& document) { return document.set_value(section, key, value); });
}

bool delete_key(const Text& path, std::string_view section, std::string_view key) {
    if (!is_valid_section(section) || !is_valid_key(key)) {
        return false;
    }
    return update(path, [&](Document& document) { return document.remove_key(section, key); });
}

bool delete_section(const Text& path, std::string_view section) {
    if (!is_valid_section(section)) {
        return false;
    }
    return update(path, [&](Document& document) { return document.remove_section(section); });
}

} // namespace lorvane::profile
