/*
 * Reads, ranks, formats and stores link check results kept in a profile document. site_results
 * looks up each name's result either per site (key name "@" host) or as the link's last result,
 * and rank_of and rank_results order those results for display. store_checks writes a batch in one
 * change of the data file, skipping links whose stored address no longer matches the one checked.
 * forget_site_results drops the per-site keys of given names, and newest_history_address picks the
 * newest history record's address by scanning the history keys once.
 */
#include "store/play_check.h"

#include "store/data_file.h"
#include "store/history_record.h"
#include "store/section_keys.h"
#include "text/gbk.h"

#include <algorithm>
#include <unordered_set>

namespace lorvane {

// Each of these texts is converted once, on the first call, and the returned reference stays valid
// for the rest of the run.
const Text& play_check_section() {
    static const Text name = gbk("播放检测");
    return name;
}

const Text& auto_check_key() {
    static const Text name = gbk("粘贴后自动检测");
    return name;
}

const Text& plays_reason() {
    static const Text reason = gbk("正常");
    return reason;
}

const Text& reachable_reason() {
    static const Text reason = gbk("正常(仅连通)");
    return reason;
}

const Text& no_video_reason() {
    static const Text reason = gbk("无视频");
    return reason;
}

Text play_check_key(const Text& name, const Text& host) {
    return Text(as_c_string(name)) + "@" + host;
}

Text newest_history_address(const profile::Document& document) {
    // One pass over the keys as the history window lists them: a long history is read once, with no
    // index of its keys, and its keys' figures compared as numbers (no time zone asked per record).
    const std::string_view bytes = document.bytes();
    std::string_view newest_key;
    std::optional<std::uint64_t> newest_order;
    bool found = false;
    for (const TextSpan& span : list_section_key_spans(bytes, section_header(history_section()))) {
        const std::string_view key = trim_blanks(bytes.substr(span.begin, span.length));
        if (key.empty()) {
            continue; // no "=", or nothing before it: no record
        }
        // The keys are date-time texts whose figures are not padded ("2020年6月17日9时5分3秒"):
        // compared as moments. A key of another form gives way to any later line; a moment only to
        // one not older.
        const std::optional<std::uint64_t> order = timestamp_order(key);
        // The first key is always taken. With keys A (order 5), B (no order) and C (order 5), A is
        // taken, B is passed over because A has an order, and C replaces A because 5 >= 5.
        if (!found || !newest_order || (order && *order >= *newest_order)) {
            newest_key = key;
            newest_order = order;
            found = true;
        }
    }
    if (!found) {
        return {};
    }
    const std::optional<std::string_view> value = document.value_view(history_section(), newest_key);
    return value ? Text(history_parts(entry_as_read(*value)).address) : Text();
}

Text check_status_text(const std::optional<LinkCheckResult>& result) {
    if (!result) {
        return {};
    }
    if (result->alive()) {
        // Any live result other than the reachable one is shown with the plays text, so a live
        // reason carrying extra text still reads as "正常".
        const Text& reason = result->reason == reachable_reason() ? reachable_reason() : plays_reason();
        return reason + " " + format_integer(result->milliseconds) + gbk("毫秒");
    }
    return gbk("失败 ") + result->reason;
}

CheckRank rank_of(const std::optional<LinkCheckResult>& result) {
    if (!result) {
        return CheckRank::unchecked;
    }
    if (!result->alive()) {
        return CheckRank::failed;
    }
    return result->reason == reachable_reason() ? CheckRank::reachable : CheckRank::plays;
}

std::vector<std::size_t> rank_results(const std::vector<std::optional<LinkCheckResult>>& results) {
    std::vector<std::size_t> order(results.size());
    std::vector<CheckRank> ranks(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        order[i] = i;
        ranks[i] = rank_of(results[i]);
    }
    // Ranks compare in enum order: plays, reachable, unchecked, failed. Results [failed, plays
    // 300, plays 120, none] give [2, 1, 3, 0].
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (ranks[a] != ranks[b]) {
            return ranks[a] < ranks[b];
        }
        const bool timed = ranks[a] == CheckRank::plays || ranks[a] == CheckRank::reachable;
        // Only the timed ranks compare milliseconds, and a result is always present for them.
        // Every other pair compares equal, so stable_sort keeps the given order.
        return timed && results[a]->milliseconds < results[b]->milliseconds;
    });
    return order;
}

std::vector<std::optional<LinkCheckResult>> site_results(const profile::Document& document, const TextList& names,
                                                         const Text& host) {
    std::vector<std::optional<LinkCheckResult>> results;
    results.reserve(names.size());
    // With an empty host, the key is the name alone.
    const Text& section = host.empty() ? link_check_section() : play_check_section();
    if (!document.section_offset(section)) {
        // Without the section, no lookups are made and every name gets an empty result.
        results.resize(names.size());
        return results;
    }
    for (const Text& name : names) {
        const std::optional<std::string_view> value =
            document.value_view(section, host.empty() ? as_c_string(name) : play_check_key(name, host));
        results.push_back(value ? parse_link_check(*value) : std::nullopt);
    }
    return results;
}

bool checked_within(const std::optional<LinkCheckResult>& result, std::time_t now, std::time_t max_age) {
    if (!result) {
        return false;
    }
    const std::optional<std::time_t> checked = parse_timestamp(result->checked_at);
    // The check time must parse and must not lie after now. With now = 1000, checked = 940 and
    // max_age = 60, the age of 60 is not below 60, so the result counts as stale.
    return checked && *checked <= now && now - *checked < max_age;
}

StoredChecks store_checks(const DataFile& file, const std::vector<CheckToStore>& checks) {
    StoredChecks stored;
    stored.kept.assign(checks.size(), false);
    // The values live until the write: set_values takes views of them.
    TextList last_values;
    TextList site_keys;
    TextList site_values;
    stored.written = file.change([&](profile::Document& document) {
        std::vector<profile::Document::Entry> last;
        std::vector<profile::Document::Entry> per_site;
        last_values.clear();
        site_keys.clear();
        site_values.clear();
        // Reserving keeps push_back from reallocating, so the views already handed to the entries
        // keep pointing at live strings.
        last_values.reserve(checks.size());
        site_keys.reserve(checks.size());
        site_values.reserve(checks.size());
        for (std::size_t i = 0; i < checks.size(); ++i) {
            const CheckToStore& check = checks[i];
            const std::string_view key = as_c_string(check.name);
            // A result is kept only while the link still exists and its stored address equals the
            // one that was checked.
            stored.kept[i] =
                document.value(link_section(), key) && read_entry_in(document, link_section(), Text(key)) == check.address;
            if (!stored.kept[i]) {
                continue;
            }
            last_values.push_back(format_link_check(check.result));
            last.push_back({key, last_values.back()});
            if (!check.host.empty()) {
                site_keys.push_back(play_check_key(check.name, check.host));
                site_values.push_back(last_values.back());
                per_site.push_back({site_keys.back(), site_values.back()});
            }
        }
        // When no result is kept, the callback returns false and neither section is touched.
        if (last.empty()) {
            return false;
        }
        const bool changed = document.set_values(link_check_section(), last);
        // The per-site section is written only when some result has a host. The callback returns
        // true only when every set_values call succeeded.
        return (per_site.empty() || document.set_values(play_check_section(), per_site)) && changed;
    });
    return stored;
}

void forget_site_results(profile::Document& document, const TextList& names) {
    // Nothing needs removing when no names are given or the per-site section is absent.
    if (names.empty() || !document.section_offset(play_check_section())) {
        return;
    }
    std::unordered_set<std::string> forms;
    for (const Text& name : names) {
        // Names are compared in their folded form, so a key whose name differs only in ASCII case
        // is removed as well.
        forms.insert(profile::name_form(as_c_string(name)));
    }
    TextList doomed;
    document.for_each_entry(play_check_section(), [&](const profile::Document::EntryLine& entry) {
        const std::string_view key = trim_blanks(entry.before_equals);
        // The split is at the last "@", so a name that itself holds "@" survives whole: "a@b@host"
        // yields the name "a@b".
        const std::size_t at = key.rfind('@');
        if (at != std::string_view::npos && forms.contains(profile::name_form(key.substr(0, at)))) {
            doomed.emplace_back(key);
        }
    });
    // A key may stand twice in a file edited by hand: each removal takes one line.
    document.remove_keys(play_check_section(), doomed);
}

} // namespace lorvane
