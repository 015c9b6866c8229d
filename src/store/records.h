#pragma once

// The two kinds of record the data file holds.

#include "text/text.h"

namespace lorvane {

// An entry of "可选组合链接": the display name is the key, the address prefix of a parse service
// the value.
struct CombinationLink {
    Text name;
    Text address;
};

// An entry of "历史记录": the key is the moment of opening, the value the page title, "|" and the
// pasted address.
struct HistoryRecord {
    Text browse_date; // the key: format_timestamp of the opening
    Text title;
    Text address;
};

} // namespace lorvane
