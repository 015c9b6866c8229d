#include "store/data_file.h"

#include "platform/run_dir.h"
#include "text/gbk.h"

#include <algorithm>

namespace lorvane {

namespace {

// The value buffer the program has always read entries into, terminating zero included.
constexpr std::size_t value_buffer_bytes = 10240;
constexpr char end_of_file_mark = 0x1A;

} // namespace

const Text& link_section() {
    static const Text name = gbk("可选组合链接");
    return name;
}

const Text& selector_section() {
    static const Text name = gbk("组合框配置");
    return name;
}

const Text& selector_key() {
    static const Text name = gbk("默认选中项");
    return name;
}

const Text& history_section() {
    static const Text name = gbk("历史记录");
    return name;
}

std::int64_t shown_selector_index(const Text& stored, std::int64_t count) {
    std::int64_t index = 0;
    if (!stored.empty() && parse_integer(stored) <= count) {
        index = parse_integer(stored);
    }
    return std::clamp<std::int64_t>(index, -1, count - 1);
}

std::string_view as_c_string(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

TextList as_c_strings(const TextList& texts) {
    TextList cut;
    cut.reserve(texts.size());
    for (const Text& text : texts) {
        cut.emplace_back(as_c_string(text));
    }
    return cut;
}

Text section_header(const Text& name) {
    return "[" + name + "]";
}

DataFile::DataFile(Text program_folder) {
    while (!program_folder.empty() && program_folder.back() == '/') {
        program_folder.pop_back();
    }
    folder_ = program_folder + "/Data";
    path_ = folder_ + "/URL.ini";
}

bool DataFile::make_folder() const {
    return make_directory(folder_);
}

std::size_t data_text_length(std::string_view file_bytes) {
    // A zero byte or Ctrl+Z ends the text, except as the second byte of a two-byte character.
    return std::min(
        {find_character(file_bytes, '\0'), find_character(file_bytes, end_of_file_mark), file_bytes.size()});
}

Text data_text_of(std::string_view file_bytes) {
    return Text(file_bytes.substr(0, data_text_length(file_bytes)));
}

Text DataFile::read_text() const {
    std::optional<Text> bytes = profile::read_file(path_);
    if (!bytes) {
        return {};
    }
    // Cut in place: a copy of a history of many megabytes costs more than the reading.
    bytes->resize(data_text_length(*bytes));
    return std::move(*bytes);
}

std::string_view read_entry_view(const profile::Document& document, std::string_view section, std::string_view key) {
    // Section and key were handed over as C strings: each ends at its first zero byte.
    const std::string_view s = trim_leading_blanks(as_c_string(section));
    const std::string_view k = trim_leading_blanks(as_c_string(key));
    if (s.empty() || k.empty()) {
        return {};
    }
    return entry_as_read(document.value_view(s, k).value_or(std::string_view()));
}

std::string_view entry_as_read(std::string_view value) {
    // A value was read as a C string: it ends at its first zero byte.
    value = as_c_string(value);
    // One pair of matching quotes around the whole value is not part of it.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    if (value.size() >= value_buffer_bytes) {
        value = value.substr(0, value_buffer_bytes - 1);
        // The buffer holds whole characters: a lead byte whose second byte did not fit goes too.
        if (last_character_cut(value)) {
            value.remove_suffix(1);
        }
    }
    return value;
}

Text read_entry_in(const profile::Document& document, const Text& section, const Text& key) {
    return Text(read_entry_view(document, section, key));
}

Text DataFile::read_entry(const Text& section, const Text& key) const {
    std::optional<Text> bytes = profile::read_file(path_);
    if (!bytes) {
        return {};
    }
    return read_entry_in(profile::Document(std::move(*bytes)), section, key);
}

bool DataFile::write_entry(const Text& section, const Text& key, const Text& value) const {
    return profile::write_value(path_, as_c_string(section), as_c_string(key), as_c_string(value));
}

bool DataFile::delete_entry(const Text& section, const Text& key) const {
    return profile::delete_key(path_, as_c_string(section), as_c_string(key));
}

bool DataFile::delete_section(const Text& section) const {
    return profile::delete_section(path_, as_c_string(section));
}

RemovalResult DataFile::delete_entries(const Text& section, const TextList& keys) const {
    RemovalResult result;
    result.written = profile::delete_keys(path_, as_c_string(section), as_c_strings(keys), result.removed);
    return result;
}

bool DataFile::change(const std::function<bool(profile::Document&)>& edit) const {
    return profile::update(path_, edit);
}

bool DataFile::change_in_parts(const std::function<std::optional<profile::Parts>(profile::Document&)>& edit) const {
    return profile::update_parts(path_, edit);
}

bool section_present(const Text& text, const Text& name) {
    return position_of(text, section_header(name)) != -1;
}

bool section_present_with_entries(const Text& text, const Text& name) {
    const Position header = position_of(text, section_header(name));
    return header != -1 && position_of(text, "=", header) != -1;
}

} // namespace lorvane
