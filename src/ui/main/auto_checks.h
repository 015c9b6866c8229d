#pragma once

// The checks a pasted address starts: every link without a result for the address's site younger
// than a day is checked in the background, a few at a time, so that the ranked menu is ready when the
// user opens it. The results go to the data file in batches, not one write per link: a paste over
// twenty thousand links must not flush the file twenty thousand times.

#include "store/play_check.h"
#include "text/text.h"
#include "ui/kit/services.h"

#include <QObject>

#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QTimer;

namespace lorvane {

class DataSnapshot;

class AutoChecks : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoChecks)

public:
    // As many pages as the probe loads at once.
    static constexpr int checks_at_once = 4;
    // A result younger than this counts for its site.
    static constexpr std::time_t fresh_seconds = 24 * 60 * 60;
    // Results that arrive within this time of each other go into one write.
    static constexpr int store_period_ms = 1000;

    AutoChecks(Services services, QObject* parent);
    ~AutoChecks() override;

    // Queues the links of `data` that have no fresh result for the site of `target`, a web address.
    // The checks still waiting for another site are dropped: the user now looks at this one.
    void check_site(const DataSnapshot& data, const Text& target);

    int running() const { return running_; }
    std::size_t waiting() const { return waiting_.size(); }

signals:
    // Results reached the data file.
    void resultsStored();

private:
    struct Job {
        Text name;
        Text address; // the link's
        Text host;
        Text target;
    };

    void start_next();
    void finish(const Job& job, LinkCheckResult result);
    void store_arrived();
    // True when results reached the file.
    bool write_arrived();

    const Services services_;
    std::deque<Job> waiting_;
    // The links queued or running, by the form of their name and the site.
    std::set<std::pair<std::string, Text>> queued_;
    int running_ = 0;
    std::vector<CheckToStore> arrived_;
    QTimer* const store_timer_;
};

} // namespace lorvane
