#include "store/link_check.h"

#include "store/play_check.h"
#include "store/subscription.h"
#include "text/gbk.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace lorvane {

namespace {

constexpr char separator = '|';

// The trimmed key of an entry line of the link section, or nothing for a line without "=".
std::optional<std::string_view> line_key(std::string_view line) {
    const Position equals = position_of(line, "=");
    if (equals == -1) {
        return std::nullopt;
    }
    return trim_blanks(line.substr(0, static_cast<std::size_t>(equals - 1)));
}

enum class Group { alive, unchecked, failed };

// After lines of the link section were removed: the selector's stored index follows the line it
// showed (item `shown` of `before`) to its new place. When that line itself went, the stored index
// stays, and the selector's clamping rule picks what it shows.
void follow_shown_link(profile::Document& document, const TextList& before, std::int64_t shown) {
    if (shown < 0) {
        return;
    }
    const TextList after = document.section_lines(link_section()).value_or(TextList{});
    // The kept lines stand in their old order: each is the next old line that equals it.
    std::size_t kept = 0;
    for (std::size_t old = 0; old < before.size() && kept < after.size(); ++old) {
        if (before[old] != after[kept]) {
            continue; // removed
        }
        if (old == static_cast<std::size_t>(shown)) {
            if (kept != old) {
                document.set_value(selector_section(), selector_key(), format_integer(static_cast<std::int64_t>(kept)));
            }
            return;
        }
        ++kept;
    }
}

} // namespace

const Text& link_check_section() {
    static const Text name = gbk("链接检测");
    return name;
}

Text format_link_check(const LinkCheckResult& result) {
    return format_integer(result.alive() ? result.milliseconds : -1) + separator + result.reason + separator +
           result.checked_at;
}

Text answer_failure(const HttpResponse& answer) {
    if (answer.outcome == HttpOutcome::timed_out) {
        return gbk("超时");
    }
    if (answer.status == 0 || answer.outcome != HttpOutcome::completed) {
        return gbk("连接失败");
    }
    constexpr long first_success = 200;
    constexpr long last_success = 299;
    if (answer.status < first_success || answer.status > last_success) {
        return "HTTP " + format_integer(answer.status);
    }
    if (answer.body.value.empty()) {
        return gbk("空响应");
    }
    return {};
}

namespace {

// The sections that keep something beside a link's name, the results per site last.
std::array<const Text*, 4> result_sections() {
    return {&link_check_section(), &link_origin_section(), &dropped_link_section(), &play_check_section()};
}

// Which of result_sections() a header of the document may name. Looking a section up that a file
// lacks costs a search of its bytes; a long history holds megabytes, and most files hold none of
// these sections. One pass over the bytes finds them: "[" and the name right after it (no ASCII letter
// in the names, so their bytes alone). A "[" that is the second byte of a character only costs a lookup.
std::array<bool, 4> named_result_sections(std::string_view bytes) {
    const std::array<const Text*, 4> sections = result_sections();
    std::array<bool, 4> named{};
    for (std::size_t at = bytes.find('['); at != std::string_view::npos; at = bytes.find('[', at + 1)) {
        // A header's "[" starts its line or follows blanks; the "[" of a character follows its lead byte.
        if (at > 0 && static_cast<unsigned char>(bytes[at - 1]) > ' ') {
            continue;
        }
        const std::string_view rest = bytes.substr(at + 1);
        for (std::size_t i = 0; i < sections.size(); ++i) {
            named[i] = named[i] || rest.starts_with(*sections[i]);
        }
    }
    return named;
}

void forget_names_in(profile::Document& document, const std::array<bool, 4>& named, const TextList& names) {
    const std::array<const Text*, 4> sections = result_sections();
    for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
        if (named[i]) {
            document.remove_keys(*sections[i], names);
        }
    }
    // The results per site are kept under name "@" host.
    if (named.back()) {
        forget_site_results(document, names);
    }
}

} // namespace

void forget_link_names(profile::Document& document, const TextList& names) {
    forget_names_in(document, named_result_sections(document.bytes()), names);
}

void forget_link_names(profile::Document& document, const std::vector<CombinationLink>& links) {
    const std::array<bool, 4> named = named_result_sections(document.bytes());
    if (std::find(named.begin(), named.end(), true) == named.end()) {
        return; // the usual file: no list of the names needed
    }
    TextList names;
    names.reserve(links.size());
    for (const CombinationLink& link : links) {
        names.push_back(link.name);
    }
    forget_names_in(document, named, names);
}

bool may_hold_link_results(std::string_view bytes) {
    const std::array<bool, 4> named = named_result_sections(bytes);
    return std::find(named.begin(), named.end(), true) != named.end();
}

std::optional<LinkCheckResult> parse_link_check(std::string_view value) {
    const std::size_t first = value.find(separator);
    const std::size_t second = first == std::string_view::npos ? first : value.find(separator, first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view figure = trim_blanks(value.substr(0, first));
    const bool is_number = !figure.empty() && std::all_of(figure.begin() + (figure.front() == '-' ? 1 : 0),
                                                          figure.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::string_view reason = value.substr(first + 1, second - first - 1);
    if (!is_number || figure == "-" || reason.empty()) {
        return std::nullopt;
    }
    return LinkCheckResult{std::max<std::int64_t>(parse_integer(figure), -1), Text(reason),
                           Text(value.substr(second + 1))};
}

bool write_link(const DataFile& file, const Text& name, const Text& address) {
    const std::string_view key = as_c_string(name);
    if (!profile::is_valid_key(key)) {
        return false;
    }
    return file.change([&](profile::Document& document) {
        const std::optional<Text> before = document.value(link_section(), key);
        document.set_value(link_section(), key, as_c_string(address));
        if (before != document.value(link_section(), key)) {
            forget_link_names(document, {Text(key)});
        }
        return true;
    });
}

RemovalResult delete_links(const DataFile& file, const TextList& names) {
    const TextList keys = as_c_strings(names);
    RemovalResult result;
    result.removed.assign(keys.size(), false);
    result.written = file.change([&](profile::Document& document) {
        const TextList before = document.section_lines(link_section()).value_or(TextList{});
        const std::int64_t shown = shown_selector_index(read_entry_in(document, selector_section(), selector_key()),
                                                        static_cast<std::int64_t>(before.size()));
        result.removed = document.remove_keys(link_section(), keys);
        follow_shown_link(document, before, shown);
        TextList gone;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Of a name stored twice, the other link keeps the result.
            if (result.removed[i] && !document.value(link_section(), keys[i])) {
                gone.push_back(keys[i]);
            }
        }
        forget_link_names(document, gone);
        return std::find(result.removed.begin(), result.removed.end(), true) != result.removed.end();
    });
    return result;
}

bool delete_all_links(const DataFile& file) {
    return file.change([](profile::Document& document) {
        bool removed = false;
        for (const Text* section : {&link_section(), &link_check_section(), &link_origin_section(),
                                    &dropped_link_section(), &play_check_section()}) {
            removed = document.remove_section(*section) || removed;
        }
        return removed;
    });
}

CheckStored store_link_check(const DataFile& file, const Text& name, const Text& address,
                             const LinkCheckResult& result) {
    const std::string_view key = as_c_string(name);
    bool dropped = false;
    const bool written = file.change([&](profile::Document& document) {
        if (read_entry_in(document, link_section(), Text(key)) != address || !document.value(link_section(), key)) {
            dropped = true;
            return false;
        }
        return document.set_value(link_check_section(), key, format_link_check(result));
    });
    if (dropped) {
        return CheckStored::dropped;
    }
    return written ? CheckStored::written : CheckStored::failed;
}

bool sort_links_by_check(const DataFile& file) {
    return file.change([](profile::Document& document) {
        const std::optional<TextList> lines = document.section_lines(link_section());
        if (!lines || lines->empty()) {
            return false;
        }
        // Every line is a row of the list and an item of the selector, also one without "=". Only the
        // links move, among the places links held: a blank or odd line keeps its place, so that one
        // closing the section stays after the links.
        std::vector<Group> groups;
        std::vector<std::int64_t> milliseconds;
        std::vector<std::size_t> link_places;
        for (std::size_t i = 0; i < lines->size(); ++i) {
            const std::optional<std::string_view> key = line_key((*lines)[i]);
            if (key) {
                link_places.push_back(i);
            }
            const std::optional<Text> value =
                key && !key->empty() ? document.value(link_check_section(), *key) : std::nullopt;
            const std::optional<LinkCheckResult> result = value ? parse_link_check(*value) : std::nullopt;
            groups.push_back(!result ? Group::unchecked : result->alive() ? Group::alive : Group::failed);
            milliseconds.push_back(result ? result->milliseconds : 0);
        }
        std::vector<std::size_t> links_in_order = link_places;
        std::stable_sort(links_in_order.begin(), links_in_order.end(), [&](std::size_t a, std::size_t b) {
            if (groups[a] != groups[b]) {
                return groups[a] < groups[b];
            }
            return groups[a] == Group::alive && milliseconds[a] < milliseconds[b];
        });
        // order[new place] = old place.
        std::vector<std::size_t> order(lines->size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        for (std::size_t k = 0; k < link_places.size(); ++k) {
            order[link_places[k]] = links_in_order[k];
        }
        if (std::is_sorted(order.begin(), order.end())) {
            return false;
        }
        TextList sorted;
        sorted.reserve(order.size());
        for (const std::size_t old : order) {
            sorted.push_back((*lines)[old]);
        }
        const auto count = static_cast<std::int64_t>(lines->size());
        const std::int64_t shown =
            shown_selector_index(read_entry_in(document, selector_section(), selector_key()), count);
        document.replace_section_lines(link_section(), sorted);
        if (shown >= 0) {
            const auto moved = std::find(order.begin(), order.end(), static_cast<std::size_t>(shown)) - order.begin();
            document.set_value(selector_section(), selector_key(), format_integer(moved));
        }
        return true;
    });
}

} // namespace lorvane
