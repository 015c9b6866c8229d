#pragma once

// The results of the link checks, kept in "链接检测": display name = milliseconds "|" reason "|" the
// date-time text of the check. A live link keeps the milliseconds its whole answer took and the
// reason "正常"; a failed one -1 and why it failed. The writes of the links themselves that have to
// keep these results in step are here too, each one atomic write of the data file.

#include "store/data_file.h"
#include "text/text.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace lorvane {

const Text& link_check_section(); // "链接检测"

struct LinkCheckResult {
    std::int64_t milliseconds = -1; // -1: the check failed
    Text reason;                    // GBK: "正常", or "连接失败", "超时", "HTTP 404", "空响应"
    Text checked_at;                // format_timestamp of the check

    bool alive() const { return milliseconds >= 0; }
};

Text format_link_check(const LinkCheckResult& result);
// Nothing for a value that is no result (edited by hand, or empty): such a link counts as unchecked.
std::optional<LinkCheckResult> parse_link_check(std::string_view value);

// Stores a link as DataFile::write_entry does. When the name held another address, or no link, its
// check result goes in the same write: it was the result of another address.
bool write_link(const DataFile& file, const Text& name, const Text& address);

// As DataFile::delete_entries over the links, in the same write removing the results of the names
// that no link holds any more.
RemovalResult delete_links(const DataFile& file, const TextList& names);

// Removes the link section and the results, in one write; true also when there was nothing to remove.
bool delete_all_links(const DataFile& file);

enum class CheckStored { written, dropped, failed };
// Stores the result of checking `name` at `address`, unless meanwhile the link went or took another
// address (dropped): a late answer must not stand for a link that is no longer the one checked.
CheckStored store_link_check(const DataFile& file, const Text& name, const Text& address,
                             const LinkCheckResult& result);

// Rewrites the link section in one write: live links by their milliseconds, then the unchecked ones,
// then the failed ones, each group in its old order. The selector's stored index moves with the link
// it shows. True when the file holds the new order (also when it was in that order already).
bool sort_links_by_check(const DataFile& file);

} // namespace lorvane
