#pragma once

// One read of the data file, for a user action that needs many entries: the history grows without
// limit, so no action reads the file once per key.

#include "store/profile.h"
#include "text/text.h"

#include <optional>

namespace lorvane {

class DataFile;

class DataSnapshot {
public:
    static DataSnapshot load(const DataFile& file); // reads the file once
    // The file's bytes as they were read or written already.
    static DataSnapshot of_bytes(Text bytes);

    // As DataFile::read_text() gives it.
    const Text& text() const { return cut_text_ ? *cut_text_ : document_.bytes(); }
    TextList list_section_keys(const Text& header) const;
    // The same keys as parts of text(), which are parts of bytes() at the same offsets.
    std::vector<TextSpan> list_section_key_spans(const Text& header) const;
    Text read_entry(const Text& section, const Text& key) const; // same rules as read_entry()
    // The same value as a view into bytes().
    std::string_view read_entry_view(std::string_view section, std::string_view key) const;
    // read_entry_view for each of `keys`, as a list reads its rows: keys listed from the section
    // itself, in file order, are matched to its lines in one walk; any other key is looked up.
    std::vector<std::string_view> read_entry_views(std::string_view section, const TextList& keys) const;

    // The whole file as read, text() being its first part, and the same bytes parsed.
    const Text& bytes() const { return document_.bytes(); }
    const profile::Document& document() const { return document_; }
    // Gives the file's bytes away, for whoever keeps views of them; the snapshot is empty afterwards.
    Text take_bytes();

private:
    // Only when a zero byte or Ctrl+Z cuts the raw text short of the file; otherwise the text is the
    // document's own bytes, so that a long history is held once and not twice.
    std::optional<Text> cut_text_;
    profile::Document document_;
};

} // namespace lorvane
