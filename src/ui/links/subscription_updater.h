#pragma once

// Updating subscriptions: each list fetched in the background through the services' fetcher, within
// the limits a list from a stranger's server is given, and merged into the data file in one write
// when it arrives. Nothing here waits for the network or shows a box: the outcome of each update is
// in the file, where the subscription dialog shows it.

#include "text/text.h"
#include "ui/kit/services.h"

#include <QObject>

#include <set>

namespace lorvane {

struct HttpResponse;

class SubscriptionUpdater : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SubscriptionUpdater)

public:
    // Fetches that have not answered when the updater goes are abandoned with it.
    explicit SubscriptionUpdater(Services services, QObject* parent = nullptr);

    // Starts the update of each of these subscriptions, unless one is under way already. Returns how
    // many were started.
    int update(const TextList& addresses);
    // Every stored subscription.
    int update_all();
    // The subscriptions whose last successful update is more than a day old, or that were never
    // updated, at the services' clock: what the program updates when it starts.
    int update_due();

    bool is_updating(const Text& address) const;
    int updates_running() const { return static_cast<int>(running_.size()); }

signals:
    // An update has ended, whatever its outcome: the subscriptions and the marks of dropped links
    // may read otherwise now.
    void updateFinished();
    // An update added links.
    void linksAdded();

private:
    void finish(const Text& address, const HttpResponse& answer);

    const Services services_;
    // The subscriptions under way, by the form the file compares keys in.
    std::set<std::string> running_;
};

} // namespace lorvane
