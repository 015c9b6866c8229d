#pragma once

// The program's one data file, Data/URL.ini in the program's folder, and its three sections.

#include "store/profile.h"
#include "text/text.h"

#include <functional>
#include <string_view>
#include <vector>

namespace lorvane {

// Section names, as GBK text.
const Text& link_section();     // "可选组合链接": display name = link address
const Text& selector_section(); // "组合框配置": "默认选中项" = the selector's 0-based index
const Text& selector_key();     // "默认选中项"
const Text& history_section();  // "历史记录": date-time text = title "|" address

// The item the selector shows for its stored index `stored` ("默认选中项") among `count` items, or -1
// for none: an empty or unusable index shows the first item, one past the last the last item.
std::int64_t shown_selector_index(const Text& stored, std::int64_t count);

// The part of `text` before its first zero byte: names and values as they were handed to the Windows
// profile functions, which took C strings. The second cuts each text of a list so.
std::string_view as_c_string(std::string_view text);
TextList as_c_strings(const TextList& texts);

// "[" + name + "]", as the header line of the section is written.
Text section_header(const Text& name);

// The whole file as raw bytes, cut at the first 0x00 or 0x1A that is not the second byte of a
// two-byte character, over the file's bytes read already; and the length of that text in bytes.
Text data_text_of(std::string_view file_bytes);
std::size_t data_text_length(std::string_view file_bytes);

// The same rules as DataFile::read_entry, over a document parsed already; the second gives the value
// as a view into the document's bytes, valid until the document changes.
Text read_entry_in(const profile::Document& document, const Text& section, const Text& key);
std::string_view read_entry_view(const profile::Document& document, std::string_view section, std::string_view key);
// A value as read_entry gives it: up to its first zero byte, without one pair of quotes around it,
// cut to 10239 bytes of whole characters. `value` as the document holds it (trimmed).
std::string_view entry_as_read(std::string_view value);

// Deletes the first remaining entry of each key, in one read and one atomic write. `removed[i]` tells
// whether keys[i] was found and deleted; `written` whether the file reached the disk (true also when
// nothing had to change).
struct RemovalResult {
    bool written = false;
    std::vector<bool> removed;
};

// Presence tests over a text read with read_text: the header occurs anywhere in it; and, for
// the second, an "=" occurs at or after the header's position.
bool section_present(const Text& text, const Text& name);
bool section_present_with_entries(const Text& text, const Text& name);

// The data file of one program folder: `<folder>/Data/URL.ini`. Every copy of this value names the
// same file; nothing is read until asked.
class DataFile {
public:
    // `program_folder` holds the "Data" folder; a trailing "/" is dropped.
    explicit DataFile(Text program_folder);

    const Text& folder_path() const { return folder_; } // <program folder>/Data
    const Text& path() const { return path_; }          // <program folder>/Data/URL.ini

    // Creates the Data folder when it is missing; true when it exists afterwards.
    bool make_folder() const;

    // The whole file as profile::read_file gives it (a marked file's text converted to GBK, any other
    // file's bytes as they are), cut as data_text_of cuts them. The file is opened for reading
    // only; a missing or unreadable one reads empty.
    Text read_text() const;

    // Leading bytes 1 to 32 are skipped in the section and the key; an empty one gives empty text. A
    // value longer than 10239 bytes comes back cut to 10239, as the program has always read it.
    Text read_entry(const Text& section, const Text& key) const;

    // Each returns true when the file on disk holds the change afterwards. Section, key and value end
    // at their first zero byte, as they did when they were handed to the Windows profile functions.
    bool write_entry(const Text& section, const Text& key, const Text& value) const;
    bool delete_entry(const Text& section, const Text& key) const;
    bool delete_section(const Text& section) const;
    RemovalResult delete_entries(const Text& section, const TextList& keys) const;

    // Reads the file, lets `edit` change the document, and writes it back in one atomic replace
    // when `edit` returns true, all under the lock: for a change of many entries at once. True when
    // the change reached the disk, or when `edit` returned false.
    bool change(const std::function<bool(profile::Document&)>& edit) const;
    // As change, but `edit` gives the new content as parts (see profile::update_parts) and writes
    // nothing when it gives none.
    bool change_in_parts(const std::function<std::optional<profile::Parts>(profile::Document&)>& edit) const;

private:
    Text folder_;
    Text path_;
};

} // namespace lorvane
