#pragma once

// Lists the keys of one section from the data file's raw text, in file order. Duplicates and empty
// keys stay. The section's header counts only at the start of a line, bytes 1 to 32 before it aside,
// and its body ends at the next header line (profile::is_header_line); the remainder of the header
// line is never a key; a key is the bytes before its line's first "=", untrimmed, a line without "="
// gives an empty key; only CR LF ends a line.

#include "text/text.h"

#include <optional>

namespace lorvane {

class DataFile;

// `header` is the section header with its brackets, as written in the file: "[可选组合链接]".
TextList list_section_keys(const DataFile& file, const Text& header);     // reads the data file
TextList list_section_keys_in(std::string_view text, const Text& header); // over a text read already
// The same keys as parts of `text`, without a copy of any: for a long history.
std::vector<TextSpan> list_section_key_spans(std::string_view text, const Text& header);
// The byte offset of the line the listing takes for the section's header, or nothing.
std::optional<std::size_t> section_header_offset(std::string_view text, const Text& header);

} // namespace lorvane
