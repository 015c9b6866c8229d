#pragma once

// The value format of "历史记录", writer and reader side by side: title "|" address.

#include "store/records.h"
#include "text/text.h"

#include <string_view>

namespace lorvane {

class DataFile;

// The value written for an opening. Page titles often hold "|" ("片名 | 站点"), so each "|" of the
// address is written as "%7C", which a browser takes for the same address. The title keeps at most
// its first 1,000 bytes; a title cut inside a two-byte character loses its lead byte, which would
// otherwise take the "|" as its second byte. The address is always kept whole.
Text history_value(const Text& title, const Text& address);

// Writes the record `stamp` = history_value(title, address) into "历史记录"; a record of the same
// second is replaced. True when the record reached the file.
bool record_history(const DataFile& file, const Text& stamp, const Text& title, const Text& address);

// The record as the history window shows it, split at the last "|" that is followed by "http://" or
// "https://" (at the last "|" when none is): the title is everything before it, the address
// everything after. A value without "|" (a record cut short by a line break, an empty value) is all
// address.
HistoryRecord history_record(const Text& key, const Text& value);

// The same split as parts of `value`, for a long history listed without a copy of each record.
struct HistoryParts {
    std::string_view title;
    std::string_view address;
};
HistoryParts history_parts(std::string_view value);

} // namespace lorvane
