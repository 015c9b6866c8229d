#include "store/snapshot.h"

#include "store/data_file.h"
#include "store/section_keys.h"

namespace lorvane {

DataSnapshot DataSnapshot::load(const DataFile& file) {
    return of_bytes(profile::read_file(file.path()).value_or(Text()));
}

DataSnapshot DataSnapshot::of_bytes(Text bytes) {
    DataSnapshot snapshot;
    const std::size_t text_length = data_text_length(bytes);
    if (text_length < bytes.size()) {
        snapshot.cut_text_ = bytes.substr(0, text_length);
    }
    snapshot.document_ = profile::Document(std::move(bytes));
    return snapshot;
}

TextList DataSnapshot::list_section_keys(const Text& header) const {
    return list_section_keys_in(text(), header);
}

std::vector<TextSpan> DataSnapshot::list_section_key_spans(const Text& header) const {
    return lorvane::list_section_key_spans(text(), header);
}

Text DataSnapshot::read_entry(const Text& section, const Text& key) const {
    return read_entry_in(document_, section, key);
}

std::string_view DataSnapshot::read_entry_view(std::string_view section, std::string_view key) const {
    return lorvane::read_entry_view(document_, section, key);
}

std::vector<std::string_view> DataSnapshot::read_entry_views(std::string_view section, const TextList& keys) const {
    std::vector<std::string_view> values(keys.size());
    std::size_t matched = 0;
    // A section name is read as a C string without its leading blanks; such names are looked up alone.
    bool in_step = section.find('\0') == std::string_view::npos && trim_leading_blanks(section) == section;
    document_.for_each_entry(section, [&](const profile::Document::EntryLine& entry) {
        // The line's key as the listing cut it: before the "=", or empty without one. The value the
        // walk gives for the line is the one a lookup of that key finds. A key with a zero byte is
        // looked up as far as that byte, as a C string: not this line's key.
        in_step = in_step && matched < keys.size() && keys[matched] == entry.before_equals &&
                  keys[matched].find('\0') == Text::npos;
        if (in_step) {
            values[matched++] = entry_as_read(entry.value.value_or(std::string_view()));
        }
    });
    for (std::size_t i = matched; i < keys.size(); ++i) {
        values[i] = read_entry_view(section, keys[i]);
    }
    return values;
}

Text DataSnapshot::take_bytes() {
    cut_text_.reset();
    return document_.take_bytes();
}

} // namespace lorvane
