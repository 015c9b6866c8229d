#include "ui/kit/browser_hand_off.h"

#include "platform/shell.h"
#include "web/web.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

namespace lorvane {

namespace {

// How long the desktop's opener may run before it counts as having started the browser: without a
// desktop, xdg-open runs the browser itself and ends only when the browser does.
constexpr int opener_patience_ms = 10000;

// Waits on the GUI thread, without ever blocking it, for the outcome of one hand-off to the desktop,
// and tells a failure. It goes with its context, and after the outcome or the patience.
class HandOffWatch : public QObject {
public:
    HandOffWatch(HandOff hand_off, BrowserHandOff::Failed failed, QObject& context)
        : QObject(&context), hand_off_(std::move(hand_off)), failed_(std::move(failed)),
          notifier_(hand_off_.descriptor(), QSocketNotifier::Read, this) {
        connect(&notifier_, &QSocketNotifier::activated, this, &HandOffWatch::read_outcome);
        QTimer::singleShot(opener_patience_ms, this, &QObject::deleteLater);
    }

private:
    void read_outcome() {
        // The descriptor is closed once the outcome is read: nothing may watch it after that.
        notifier_.setEnabled(false);
        const HandOffOutcome outcome = hand_off_.outcome();
        if (outcome == HandOffOutcome::pending) {
            notifier_.setEnabled(true);
            return;
        }
        deleteLater();
        if (outcome == HandOffOutcome::failed) {
            failed_();
        }
    }

    HandOff hand_off_;
    BrowserHandOff::Failed failed_;
    QSocketNotifier notifier_;
};

} // namespace

void BrowserHandOff::open(const Text& address, QObject& context, Failed failed) const {
    if (!open_) {
        return;
    }
    // Told from the event loop, so that a window never sees the failure in the middle of its own
    // handler, even from a hand-off that knows at once.
    open_(address, context, [guard = QPointer<QObject>(&context), failed = std::move(failed)] {
        if (guard) {
            QMetaObject::invokeMethod(guard.data(), failed, Qt::QueuedConnection);
        }
    });
}

BrowserHandOff desktop_browser() {
    return BrowserHandOff([](const Text& address, QObject& context, const BrowserHandOff::Failed& failed) {
        HandOff hand_off = open_in_browser(address);
        // Known at once: nothing was started, or (on Windows) the open verb has answered already.
        if (hand_off.descriptor() < 0) {
            if (hand_off.outcome() == HandOffOutcome::failed) {
                failed();
            }
            return;
        }
        new HandOffWatch(std::move(hand_off), failed, context);
    });
}

} // namespace lorvane
