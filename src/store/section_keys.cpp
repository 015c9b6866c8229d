#include "store/section_keys.h"

#include "store/data_file.h"
#include "store/profile.h"
#include "text/text.h"

namespace lorvane {

namespace {

// The first line whose text, blanks before it aside, starts with `header`: line by line.
std::optional<std::size_t> header_line_by_line(std::string_view text, std::string_view header) {
    for (std::size_t begin = 0; begin < text.size();) {
        const LineSpan line = line_from(text, begin);
        if (trim_leading_blanks(text.substr(line.begin, line.length)).starts_with(header)) {
            return begin;
        }
        begin = line.stop();
    }
    return std::nullopt;
}

} // namespace

std::optional<std::size_t> section_header_offset(std::string_view text, const Text& header) {
    if (header.empty()) {
        return std::nullopt;
    }
    // The first line that starts with the header, blanks before it aside, is the section's: the line
    // alone, without its line break and what follows. A header with a CR in it or a blank first must
    // stay within one line and after every blank: those go line by line.
    if (is_blank_byte(header.front()) || header.find('\r') != Text::npos) {
        return header_line_by_line(text, header);
    }
    // Otherwise every place the header stands is tried, first to last, for blanks back to a line's
    // start. Lines begin at the text's start and after every CR LF; no CR LF is a character's second
    // half, and no blank is either, so no place inside a character passes. A long file is searched
    // in one pass instead of taken apart line by line.
    for (std::size_t at = text.find(header); at != std::string_view::npos; at = text.find(header, at + 1)) {
        for (std::size_t begin = at;; --begin) {
            if (begin == 0 || (begin >= 2 && text[begin - 2] == '\r' && text[begin - 1] == '\n')) {
                return begin;
            }
            if (!is_blank_byte(text[begin - 1])) {
                break;
            }
        }
    }
    return std::nullopt;
}

std::vector<TextSpan> list_section_key_spans(std::string_view text, const Text& header) {
    std::vector<TextSpan> keys;
    const std::optional<std::size_t> header_line = section_header_offset(text, header);
    if (!header_line) {
        return keys;
    }
    // The rest of the header line is no key; the body runs to the next section's header.
    for (std::size_t begin = line_from(text, *header_line).stop(); begin < text.size();) {
        const LineSpan line = line_from(text, begin);
        const std::string_view line_text = text.substr(line.begin, line.length);
        if (profile::is_header_line(line_text)) {
            break;
        }
        const std::size_t equals = find_character(line_text, '=');
        keys.push_back({line.begin, equals == std::string_view::npos ? 0 : equals}); // no "=": an empty key
        begin = line.stop();
    }
    return keys;
}

TextList list_section_keys_in(std::string_view text, const Text& header) {
    TextList keys;
    for (const TextSpan& key : list_section_key_spans(text, header)) {
        keys.emplace_back(text.substr(key.begin, key.length));
    }
    return keys;
}

TextList list_section_keys(const DataFile& file, const Text& header) {
    return list_section_keys_in(file.read_text(), header);
}

} // namespace lorvane
