// The profile facility's side that touches the disk: reading a file whole, replacing it
// atomically, and the lock that serialises the copies of the program. The system calls are the
// platform layer's (platform/files.h); what is here is the data file's own: its encodings, its line
// ends and the read-modify-write under the lock.

#include "store/profile.h"

#include "platform/files.h"
#include "store/file_encoding.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace lorvane::profile {

namespace {

// How long a change waits for another copy of the program to finish its own.
constexpr auto lock_patience = std::chrono::seconds(5);

// The largest data file the program reads. A history this large would be some million records; a
// file beyond it is no data file the program wrote, and holding it would cost the memory of several
// copies of it.
constexpr std::uint64_t largest_readable_file = 256ull * 1024 * 1024;
// A little room beyond the size lets the usual change, a line added or a value set, happen in place
// instead of copying the whole text into a larger buffer.
constexpr std::size_t room_for_a_change = 16 * 1024;

struct FileState {
    FileRead file; // its bytes as GBK
    // False for a file read from another encoding whose text GBK cannot hold whole: writing it as
    // GBK would lose characters, so it is not written.
    bool writable_as_gbk = true;
};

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

// Reads a file whole. A directory, a FIFO, a device or anything else in its place is a failure, and
// so is a file too large to hold: the program then treats it as unreadable instead of ending for want
// of memory.
FileState read_whole(const Text& path) {
    FileState state{read_regular_file(path, largest_readable_file, room_for_a_change)};
    if (state.file.status != FileReadStatus::ok) {
        return state;
    }
    try {
        // A file without a mark, as every file the program writes, is used as it was read.
        if (const FileEncoding encoding = encoding_of(state.file.bytes); encoding != FileEncoding::gbk) {
            GbkText text = text_as_gbk(state.file.bytes, encoding);
            state.file.bytes = std::move(text.text);
            state.writable_as_gbk = text.exact;
        }
        use_crlf_line_ends(state.file.bytes);
    } catch (const std::bad_alloc&) {
        state.file.bytes = Text();
        state.file.status = FileReadStatus::failed;
    }
    return state;
}

} // namespace

std::optional<Text> read_file(const Text& path) {
    FileState state = read_whole(path);
    if (state.file.status != FileReadStatus::ok) {
        return std::nullopt;
    }
    return std::move(state.file.bytes);
}

// Without the lock nothing is written, but a change that needs no writing still holds.
bool update_parts(const Text& path, const std::function<std::optional<Parts>(Document&)>& parts_to_write) {
    const FileLock lock = FileLock::take(path, lock_patience);
    FileState state = read_whole(path);
    if (state.file.status == FileReadStatus::failed) {
        return false;
    }
    Document document(std::move(state.file.bytes));
    const std::optional<std::vector<std::string_view>> parts = parts_to_write(document);
    if (!parts) {
        return true;
    }
    if (!lock.held() || !state.writable_as_gbk || !state.file.writable) {
        return false;
    }
    return replace_file(path, *parts, state.file);
}

bool update(const Text& path, const std::function<bool(Document&)>& change) {
    return update_parts(path, [&change](Document& document) {
        return change(document) ? std::optional(Parts{document.bytes()}) : std::nullopt;
    });
}

bool delete_keys(const Text& path, std::string_view section, const TextList& keys, std::vector<bool>& removed) {
    removed.assign(keys.size(), false);
    return update_parts(path, [&](const Document& document) {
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
