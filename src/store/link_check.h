#pragma once

// The results of the link checks, kept in "链接检测": display name = milliseconds "|" reason "|" the
// date-time text of the check. A live link keeps the milliseconds its whole answer took and the
// reason "正常"; a failed one -1 and why it failed. The writes of the links themselves that have to
// keep these results in step are here too, each one atomic write of the data file.

#include "platform/http.h"
#include "store/data_file.h"
#include "store/records.h"
#include "text/text.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lorvane {

const Text& link_check_section(); // "链接检测"

struct LinkCheckResult {
    std::int64_t milliseconds = -1; // -1: the check failed
    Text reason;                    // GBK: "正常", or "连接失败", "超时", "HTTP 404", "空响应"
    Text checked_at;                // format_timestamp of the check

    bool alive() const { return milliseconds >= 0; }
};

Text format_link_check(const LinkCheckResult& result);

// Why an answer is no usable page (GBK): "超时", "连接失败" (also a TLS failure or a connection broken
// part-way), "HTTP 404" for a status outside 2xx, "空响应"; empty text for a 2xx answer that arrived
// whole with a body.
Text answer_failure(const HttpResponse& answer);

// Drops what the file keeps beside the links of these names: their check results (per site too), the subscriptions
// they came from and the marks of links their subscription dropped. For names whose link went or took
// another address: all of that was about the old link.
void forget_link_names(profile::Document& document, const TextList& names);
void forget_link_names(profile::Document& document, const std::vector<CombinationLink>& links); // by their names
// False when the file's bytes surely hold none of the sections forget_link_names empties: links
// stored under new names then leave nothing to forget.
bool may_hold_link_results(std::string_view bytes);
// Nothing for a value that is no result (edited by hand, or empty): such a link counts as unchecked.
std::optional<LinkCheckResult> parse_link_check(std::string_view value);

// Stores a link as DataFile::write_entry does. When the name held another address, or no link, what
// the file kept beside the name goes in the same write (forget_link_names): it was about another link.
bool write_link(const DataFile& file, const Text& name, const Text& address);

// As DataFile::delete_entries over the links, in the same write forgetting what the file keeps beside
// the names that no link holds any more (forget_link_names).
RemovalResult delete_links(const DataFile& file, const TextList& names);

// Removes the link section with the results (the last ones and those per site), the links' origins and the marks of
// dropped links, in one write; the subscriptions stay. True also when there was nothing to remove.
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
