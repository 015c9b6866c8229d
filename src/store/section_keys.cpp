#include "store/section_keys.h"

#include "store/data_file.h"

namespace lorvane {

namespace {

bool is_header_line(std::string_view line) {
    return !line.empty() && line[0] == '[';
}

} // namespace

std::vector<TextSpan> list_section_key_spans(std::string_view text, const Text& header) {
    std::vector<TextSpan> keys;
    if (header.empty()) {
        return keys;
    }
    const auto next = [&text](const LineSpan& line) { return line.begin + line.length + (line.ended ? 2 : 0); };
    // The first line that starts with the header is the section's; the rest of that line is no key.
    std::size_t begin = 0;
    while (begin < text.size() && !text.substr(begin).starts_with(header)) {
        begin = next(line_from(text, begin));
    }
    if (begin >= text.size()) {
        return keys;
    }
    // The body runs to the next line that begins with "[", the next section's header.
    for (begin = next(line_from(text, begin)); begin < text.size() && !is_header_line(text.substr(begin, 1));) {
        const LineSpan line = line_from(text, begin);
        const std::size_t equals = find_character(text.substr(line.begin, line.length), '=');
        keys.push_back({line.begin, equals == std::string_view::npos ? 0 : equals}); // no "=": an empty key
        begin = next(line);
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
