/*
 * Runs subscription fetches without blocking and merges each answer into the data file. update is
 * the single entry point: update_all and update_due only choose the addresses. running_ allows one
 * fetch per address at a time, keyed by profile::name_form. finish stores the answer, frees the
 * slot and then signals.
 */
#include "ui/links/subscription_updater.h"

#include "store/snapshot.h"
#include "store/subscription.h"

#include <utility>

namespace lorvane {

namespace {

std::vector<Subscription> subscriptions_of(const DataFile& file) {
    return stored_subscriptions(DataSnapshot::load(file).document());
}

} // namespace

SubscriptionUpdater::SubscriptionUpdater(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

int SubscriptionUpdater::update(const TextList& addresses) {
    int started = 0;
    for (const Text& address : addresses) {
        // insert fails when the key is present already, so a running update or a repeated address
        // is skipped and not counted: update({a, a}) starts 1.
        if (!running_.insert(profile::name_form(address)).second) {
            continue;
        }
        ++started;
        // A fetcher may answer before it returns: the update counts as under way by now.
        services_.fetch(address, list_fetch_limits(), *this,
                        [this, address](const HttpResponse& answer) { finish(address, answer); });
    }
    return started;
}

int SubscriptionUpdater::update_all() {
    TextList addresses;
    for (const Subscription& subscription : subscriptions_of(services_.data)) {
        addresses.push_back(subscription.address);
    }
    return update(addresses);
}

int SubscriptionUpdater::update_due() {
    const std::time_t now = services_.clock();
    TextList addresses;
    for (const Subscription& subscription : subscriptions_of(services_.data)) {
        if (is_due(subscription, now)) {
            addresses.push_back(subscription.address);
        }
    }
    return update(addresses);
}

bool SubscriptionUpdater::is_updating(const Text& address) const {
    return running_.contains(profile::name_form(address));
}

void SubscriptionUpdater::finish(const Text& address, const HttpResponse& answer) {
    const SubscriptionUpdate update =
        update_subscription(services_.data, address, answer, format_timestamp(services_.clock()));
    // The slot is freed only after the write, so a handler of updateFinished sees is_updating
    // false with the file already updated.
    running_.erase(profile::name_form(address));
    // linksAdded needs a successful write and at least one added link; updateFinished is emitted
    // every time.
    if (update.written && !update.plan.added.empty()) {
        emit linksAdded();
    }
    emit updateFinished();
}

} // namespace lorvane
