/*
 * Keeps link subscriptions in the data file. Each subscription is a key of its own section, whose
 * value holds the last successful update's timestamp, the count of links listed and the last
 * error, joined by "|". An update takes a fetched list and adds the links it plans to import. It
 * notes in the origin section which subscription each added name came from, and marks in the
 * dropped section the names whose address the list no longer gives. All edits of one update or
 * removal happen inside one DataFile::change edit of the parsed document.
 */
#include "store/subscription.h"

#include "store/link_check.h"
#include "text/gbk.h"

#include <algorithm>
#include <unordered_set>

namespace lorvane {

namespace {

constexpr char separator = '|';
constexpr std::size_t list_body_limit = 2 * 1024 * 1024;
constexpr long list_redirect_limit = 5;

// What an update changes about the links one subscription added earlier.
struct DroppedChanges {
    std::vector<CombinationLink> marked; // no longer listed: the name and the address the list dropped
    TextList unmarked;                   // listed (again)
    TextList gone;                       // links removed meanwhile: nothing is left to say about them
};

// Compares each link the subscription added with the list it gives now.
DroppedChanges compare_with_list(const profile::Document& document, std::string_view address,
                                 const std::unordered_set<std::string_view>& listed) {
    DroppedChanges changes;
    document.for_each_entry(link_origin_section(), [&](const profile::Document::EntryLine& entry) {
        // same_name trims and folds ASCII case, so an origin written with other case or blanks
        // still belongs to this subscription.
        if (!entry.value || !profile::same_name(*entry.value, address)) {
            return;
        }
        const std::string_view name = trim_blanks(entry.before_equals);
        // The name's current address comes from the link section; a link removed since then leaves
        // only its origin behind, and lands in gone so the caller clears both its origin and any
        // mark.
        const std::optional<std::string_view> link = document.value_view(link_section(), name);
        if (!link) {
            changes.gone.emplace_back(name);
        } else if (listed.contains(*link)) {
            changes.unmarked.emplace_back(name);
        } else if (!is_dropped_link(document, name, *link)) {
            changes.marked.push_back({Text(name), Text(*link)});
        }
    });
    return changes;
}

// The subscription's entry with the update's outcome: a success resets the error, a failure keeps
// the last successful update.
bool record(profile::Document& document, const Text& address, const Text& now, std::size_t listed, const Text& error) {
    // An absent or malformed stored value parses to an empty timestamp and zero links, so a
    // failure recorded first keeps those.
    Subscription subscription =
        parse_subscription(address, document.value_view(subscription_section(), address).value_or(""));
    if (error.empty()) {
        subscription.updated_at = now;
        subscription.links = static_cast<std::int64_t>(listed);
    }
    subscription.error = error;
    return document.set_value(subscription_section(), address, format_subscription(subscription));
}

} // namespace

const Text& subscription_section() {
    static const Text name = gbk("链接订阅");
    return name;
}

const Text& link_origin_section() {
    static const Text name = gbk("链接来源");
    return name;
}

const Text& dropped_link_section() {
    static const Text name = gbk("订阅中已移除");
    return name;
}

FetchLimits list_fetch_limits() {
    return FetchLimits{list_body_limit, list_redirect_limit};
}

Text format_subscription(const Subscription& subscription) {
    // The empty subscription that add_subscription writes gives an empty timestamp, format_integer
    // of zero and an empty error between the two separators.
    return subscription.updated_at + separator + format_integer(subscription.links) + separator + subscription.error;
}

Subscription parse_subscription(std::string_view address, std::string_view value) {
    Subscription subscription{Text(trim_blanks(address)), {}, 0, {}};
    // For "T|12", first is 1 and second is npos: second - first - 1 wraps to a huge length that
    // substr cuts at the end, so links reads "12" and the error stays empty. Without any "|", the
    // whole trimmed value is the timestamp.
    const std::size_t first = value.find(separator);
    subscription.updated_at = Text(trim_blanks(value.substr(0, first)));
    if (first == std::string_view::npos) {
        return subscription;
    }
    const std::size_t second = value.find(separator, first + 1);
    // A negative count read from the file is clamped to zero.
    subscription.links = std::max<std::int64_t>(parse_integer(value.substr(first + 1, second - first - 1)), 0);
    if (second != std::string_view::npos) {
        subscription.error = Text(trim_blanks(value.substr(second + 1)));
    }
    return subscription;
}

std::vector<Subscription> stored_subscriptions(const profile::Document& document) {
    std::vector<Subscription> subscriptions;
    document.for_each_entry(subscription_section(), [&subscriptions](const profile::Document::EntryLine& entry) {
        const std::string_view address = trim_blanks(entry.before_equals);
        // The first line of an address is the one the file reads; a line without "=" is none.
        if (!entry.value || address.empty() ||
            std::any_of(subscriptions.begin(), subscriptions.end(),
                        [address](const Subscription& s) { return profile::same_name(s.address, address); })) {
            return;
        }
        subscriptions.push_back(parse_subscription(address, *entry.value));
    });
    return subscriptions;
}

bool is_due(const Subscription& subscription, std::time_t now) {
    const std::optional<std::time_t> updated = parse_timestamp(subscription.updated_at);
    // A timestamp that does not parse, an empty one included, makes the subscription due at once.
    return !updated || now - *updated > subscription_period_s;
}

Text subscription_address_problem(std::string_view address) {
    const std::string_view trimmed = trim_blanks(address);
    if (!trimmed.starts_with("http://") && !trimmed.starts_with("https://")) {
        return gbk("订阅地址须以 http:// 或 https:// 开头。");
    }
    // is_valid_key refuses "=" too; this check comes first only to give the more specific message.
    if (trimmed.find('=') != std::string_view::npos) {
        return gbk("订阅地址中不能有“=”:数据文件的键放不下它。");
    }
    if (!profile::is_valid_key(trimmed) || !is_storable_address(trimmed)) {
        return gbk("数据文件放不下这个订阅地址。");
    }
    return {};
}

SubscriptionAdded add_subscription(const DataFile& file, const Text& address) {
    if (!subscription_address_problem(address).empty()) {
        return SubscriptionAdded::refused;
    }
    // The change reports success also when the edit returns false, so an address stored already is
    // told apart only through exists, set inside the edit.
    bool exists = false;
    const bool written = file.change([&](profile::Document& document) {
        exists = document.value(subscription_section(), address).has_value();
        return !exists && document.set_value(subscription_section(), address, format_subscription({}));
    });
    if (exists) {
        return SubscriptionAdded::exists;
    }
    return written ? SubscriptionAdded::added : SubscriptionAdded::failed;
}

bool remove_subscription(const DataFile& file, const Text& address) {
    return file.change([&](profile::Document& document) {
        // An address not stored writes nothing; for each name, remove_keys drops the first
        // remaining line of that key.
        if (!document.remove_key(subscription_section(), address)) {
            return false;
        }
        TextList names;
        document.for_each_entry(link_origin_section(), [&](const profile::Document::EntryLine& entry) {
            if (entry.value && profile::same_name(*entry.value, address)) {
                names.emplace_back(trim_blanks(entry.before_equals));
            }
        });
        // The links themselves stay in the link section; only their origins and dropped marks go.
        document.remove_keys(link_origin_section(), names);
        document.remove_keys(dropped_link_section(), names);
        return true;
    });
}

Text list_answer_problem(const HttpResponse& answer) {
    if (answer.outcome == HttpOutcome::too_many_redirects) {
        return gbk("重定向超过 ") + format_integer(list_redirect_limit) + gbk(" 次");
    }
    if (answer.cut) {
        return gbk("列表超过 2 MiB");
    }
    return answer_failure(answer);
}

SubscriptionUpdate update_subscription(const DataFile& file, const Text& address, const HttpResponse& answer,
                                       const Text& now) {
    SubscriptionUpdate update;
    update.error = list_answer_problem(answer);
    ParsedLinks parsed;
    // The list's addresses that could be stored, as views of the links read.
    std::unordered_set<std::string_view> listed;
    // Only a successful answer is parsed. listed holds views into parsed, which lives to the end
    // of the function, so the set stays valid inside the edit.
    if (update.error.empty()) {
        parsed = parse_link_file(answer.body.value);
        for (const CombinationLink& link : parsed.links) {
            const std::string_view link_address = trim_blanks(link.address);
            if (profile::is_valid_key(link.name) && is_storable_address(link_address)) {
                listed.insert(link_address);
            }
        }
        update.listed = listed.size();
        if (listed.empty()) {
            // A page that is no list (a server's error page served as 200) would mark every link dropped.
            update.error = gbk("列表中没有链接");
        }
    }
    bool refused = false;
    update.written = file.change([&](profile::Document& document) {
        // A subscription removed between the fetch and this edit is not brought back: nothing is
        // written.
        update.found = document.value(subscription_section(), address).has_value();
        if (!update.found) {
            return false;
        }
        if (!update.error.empty()) {
            // On failure, only the error changes; the last successful timestamp and count stay.
            return record(document, address, now, 0, update.error);
        }
        update.plan = plan_import(parsed, stored_links(document));
        // A refused name aborts the whole edit. refused then keeps written from reporting the true
        // that change gives for an edit returning false.
        if (!add_links_to(document, update.plan.added)) {
            refused = true;
            return false;
        }
        std::vector<profile::Document::Entry> origins;
        origins.reserve(update.plan.added.size());
        for (const CombinationLink& link : update.plan.added) {
            origins.push_back({link.name, address});
        }
        // Each added name takes this subscription as its origin, replacing an origin another
        // subscription had for that name.
        document.set_values(link_origin_section(), origins);
        // Runs after the origins are set, so the links just added count as this subscription's.
        // Being listed, they are unmarked, which clears a stale dropped mark.
        const DroppedChanges changes = compare_with_list(document, address, listed);
        std::vector<profile::Document::Entry> marks;
        for (const CombinationLink& link : changes.marked) {
            marks.push_back({link.name, link.address});
            update.dropped.push_back(link.name);
        }
        document.set_values(dropped_link_section(), marks);
        // marked and unmarked are disjoint by construction, so the order of these removals after
        // the marks matters only for gone names, which leave both sections.
        document.remove_keys(dropped_link_section(), changes.unmarked);
        document.remove_keys(dropped_link_section(), changes.gone);
        document.remove_keys(link_origin_section(), changes.gone);
        record(document, address, now, update.listed, {});
        if (!update.plan.added.empty()) {
            // Kept only when links were added: a copy of the bytes after every edit of this
            // update.
            update.content = document.bytes();
        }
        return true;
    });
    // An edit that wrote nothing (the subscription gone, a name refused) leaves nothing written.
    if (refused || !update.found || !update.written) {
        update.written = false;
        update.content.reset();
    }
    return update;
}

bool is_dropped_link(const profile::Document& document, std::string_view name, std::string_view address) {
    const std::optional<std::string_view> marked = document.value_view(dropped_link_section(), name);
    // Stored values are read trimmed, so the address is trimmed before the comparison; the
    // comparison keeps case, unlike same_name.
    return marked && *marked == trim_blanks(address);
}

} // namespace lorvane
