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

Text DataSnapshot::take_bytes() {
    cut_text_.reset();
    return document_.take_bytes();
}

} // namespace lorvane
