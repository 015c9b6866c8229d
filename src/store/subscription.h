#pragma once

// Subscriptions: link lists that others keep up to date, fetched again from their addresses and merged
// into the stored links. Three sections of the data file hold them:
// - "链接订阅": the list's address = the date-time text of its last successful update "|" the number of
//   links its list gave then "|" why the last update failed (empty when it did not);
// - "链接来源": a link's name = the address of the subscription that added it;
// - "订阅中已移除": a link's name = its address, for a link its subscription's last successful update
//   no longer listed. The address is kept so that a link given another address under the same name
//   is no longer taken for the dropped one.
// An update never removes or changes a stored link: a new address goes in under a name made free as
// on import, an address stored already stays as it is (under whatever name the user gave it).

#include "platform/http.h"
#include "store/data_file.h"
#include "store/link_exchange.h"
#include "store/profile.h"
#include "text/text.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

namespace lorvane {

const Text& subscription_section(); // "链接订阅"
const Text& link_origin_section();  // "链接来源"
const Text& dropped_link_section(); // "订阅中已移除"

// Lists come from strangers' servers: 2 MiB at most, 5 redirects at most (http and https only, as
// every fetch of the program).
FetchLimits list_fetch_limits();

// A subscription is updated again once its last successful update is this old.
inline constexpr std::time_t subscription_period_s = 24 * 60 * 60;

struct Subscription {
    Text address;
    Text updated_at;        // format_timestamp of the last successful update; empty before the first
    std::int64_t links = 0; // how many links its list gave then
    Text error;             // why the last update failed; empty when it did not
};

Text format_subscription(const Subscription& subscription);
// A value edited by hand reads as far as it goes: missing parts are empty, a count that is no number 0.
Subscription parse_subscription(std::string_view address, std::string_view value);
// Every subscription, in file order.
std::vector<Subscription> stored_subscriptions(const profile::Document& document);

// True when the subscription was never updated, or its last successful update is more than
// subscription_period_s before `now` (an update time that cannot be read counts as never).
bool is_due(const Subscription& subscription, std::time_t now);

// Why `address` cannot be a subscription, as the dialog says it (GBK), or empty text: it must be an
// http or https address the file can hold as a key, so without "=".
Text subscription_address_problem(std::string_view address);

enum class SubscriptionAdded { added, exists, refused, failed };
// Stores a new subscription, not yet updated. `refused`: subscription_address_problem has a reason.
SubscriptionAdded add_subscription(const DataFile& file, const Text& address);
// Removes the subscription, and what "链接来源" and "订阅中已移除" say about the links it added; the
// links stay. True when the file holds no such subscription afterwards.
bool remove_subscription(const DataFile& file, const Text& address);

// Why a fetched list cannot be used (GBK), or empty text: as a link check tells it (超时, 连接失败,
// HTTP 404, 空响应), or "重定向超过 5 次", or "列表超过 2 MiB".
Text list_answer_problem(const HttpResponse& answer);

struct SubscriptionUpdate {
    bool found = true;      // false: the subscription was removed meanwhile, and nothing was written
    Text error;             // why the update failed (stored with it), or empty text
    ImportPlan plan;        // the links added
    std::size_t listed = 0; // the links the list gave: distinct addresses the file can hold, with a name it can
    TextList dropped;       // the names newly marked as no longer listed
    bool written = false;   // the file holds the update (or its error)
    // The file's bytes as written, when links were added, so that whoever lists them need not read again.
    std::optional<Text> content;
};

// Applies the answer to the fetch of the subscription's list at `now` (format_timestamp), in one read
// and one atomic write under the lock. A usable list that gives at least one link is merged: its new
// addresses are added as an import adds them, remembered in "链接来源"; each link the subscription
// added earlier is marked in "订阅中已移除" when the list no longer holds its address, and unmarked when it
// holds it again; the subscription's value gets `now`, the number of links and no error. Anything else
// keeps the links and the last successful update and stores the error.
SubscriptionUpdate update_subscription(const DataFile& file, const Text& address, const HttpResponse& answer,
                                       const Text& now);

// True when the link of this name and address is marked as no longer listed by its subscription.
bool is_dropped_link(const profile::Document& document, std::string_view name, std::string_view address);

} // namespace lorvane
