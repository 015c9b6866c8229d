#pragma once

// The check results per video site, kept in "播放检测": display name "@" host = milliseconds "|"
// verdict "|" the date-time text of the check, in the value format of "链接检测". A parse service may
// play one site's pages and fail another's, so the selector and the ranked menu look at the results
// for the site of the address the user pasted. "链接检测" keeps the last result of each link as
// before, which older copies of the program read.

#include "store/data_file.h"
#include "store/link_check.h"
#include "text/text.h"

#include <ctime>
#include <optional>
#include <vector>

namespace lorvane {

const Text& play_check_section(); // "播放检测"
// "粘贴后自动检测" in "组合框配置": "0" when a pasted address is not to start checks; any other
// value, or none, starts them.
const Text& auto_check_key();

// The verdicts a check stores as its reason (GBK): "正常" when a video started, "正常(仅连通)" when
// only the HTTP check could run and the page answered, "无视频" when the page loaded and played
// nothing (the probe's view of the page may follow in brackets).
const Text& plays_reason();
const Text& reachable_reason();
const Text& no_video_reason();

// name "@" host: the host never holds "@", so the last one splits the key.
Text play_check_key(const Text& name, const Text& host);

// The address of the newest record of "历史记录" (the greatest date-time key; of equal keys the
// later line), or empty text: a real video page to check the links against while nothing is pasted.
Text newest_history_address(const profile::Document& document);

// "正常 123毫秒", "正常(仅连通) 123毫秒", "失败 " and the reason, or empty text for a link never
// checked.
Text check_status_text(const std::optional<LinkCheckResult>& result);

// Where a link stands in the ranking: a video played, the page only answered, never checked (or
// checked too long ago to count), failed.
enum class CheckRank { plays, reachable, unchecked, failed };
CheckRank rank_of(const std::optional<LinkCheckResult>& result);

// The indices of `results` in ranked order: by rank, plays and reachable ones fastest first, the
// others (and equal times) in their given order.
std::vector<std::size_t> rank_results(const std::vector<std::optional<LinkCheckResult>>& results);

// Each name's result for `host` ("播放检测"), in the order of `names`; nothing for a name without
// one. With an empty host: each name's last result ("链接检测"), which was checked against no site.
std::vector<std::optional<LinkCheckResult>> site_results(const profile::Document& document, const TextList& names,
                                                         const Text& host);

// True when the result was checked less than `max_age` seconds before `now` (and not after it).
bool checked_within(const std::optional<LinkCheckResult>& result, std::time_t now, std::time_t max_age);

// A result to store: the link's name and the address it had when it was checked, the site (empty
// when only the link itself was fetched) and the result.
struct CheckToStore {
    Text name;
    Text address;
    Text host;
    LinkCheckResult result;
};
struct StoredChecks {
    bool written = false;   // the file holds the results (also when none was kept)
    std::vector<bool> kept; // per result: its link still had the address checked, so it was stored
};
// Stores the results in one write: each in "链接检测" and, with a host, in "播放检测" too, unless
// meanwhile the link went or took another address.
StoredChecks store_checks(const DataFile& file, const std::vector<CheckToStore>& checks);

// The results per site of these names go: for forget_link_names.
void forget_site_results(profile::Document& document, const TextList& names);

} // namespace lorvane
