#include "store/history_record.h"

#include "store/data_file.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace lorvane {

namespace {

// The longest title a record keeps, in bytes: a page can name itself with megabytes, and every
// later read of the file would carry them.
constexpr std::size_t longest_title = 1000;

// The 0-based offset of the "|" that separates title and address: the last "|" that is followed by
// "http://" or "https://", or, when there is none, the last "|". Only a "|" that begins a character
// counts: 0x7C is also a valid second byte of a GBK character. Older versions stored an address's
// own "|" as it stood, so the last "|" alone could fall inside the address.
std::optional<std::size_t> separator_of(std::string_view value) {
    std::optional<std::size_t> last;
    // From the end: the separator is nearly always the last "|".
    for (std::size_t end = value.size(); end > 0;) {
        const std::size_t at = find_last_byte(value.substr(0, end), '|');
        if (at == std::string_view::npos) {
            break;
        }
        end = at;
        if (!begins_character(value, at)) {
            continue;
        }
        if (!last) {
            last = at;
        }
        const std::string_view rest = value.substr(at + 1);
        if (rest.starts_with("http://") || rest.starts_with("https://")) {
            return at;
        }
    }
    return last;
}

} // namespace

Text history_value(const Text& title, const Text& address) {
    Text value = title.substr(0, longest_title);
    if (last_character_cut(value)) {
        value.pop_back();
    }
    return value + "|" + replace_all(address, "|", "%7C");
}

bool record_history(const DataFile& file, const Text& stamp, const Text& title, const Text& address) {
    return file.write_entry(history_section(), stamp, history_value(title, address));
}

HistoryParts history_parts(std::string_view value) {
    const std::optional<std::size_t> bar = separator_of(value);
    if (!bar) {
        return {{}, value};
    }
    return {value.substr(0, *bar), value.substr(*bar + 1)};
}

HistoryRecord history_record(const Text& key, const Text& value) {
    const HistoryParts parts = history_parts(value);
    return {key, Text(parts.title), Text(parts.address)};
}

} // namespace lorvane
