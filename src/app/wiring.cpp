#include "app/wiring.h"

#include "ui/history/history_window.h"
#include "ui/links/link_manager.h"
#include "ui/links/subscription_updater.h"
#include "ui/main/main_window.h"

#include <QTimer>
#include <QWidget>

#include <vector>

namespace lorvane {

namespace {

// While a dialog is open over it, the main window is shown disabled, its controls greyed, and not
// only blocked. The dialog is a window of its own and stays enabled: only the controls inside the
// main window are switched off, and the ones that were on come back on.
class DisabledWhileOpen {
public:
    explicit DisabledWhileOpen(QWidget& window) {
        for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && child->isEnabled()) {
                child->setEnabled(false);
                disabled_.push_back(child);
            }
        }
    }
    ~DisabledWhileOpen() {
        for (QWidget* child : disabled_) {
            child->setEnabled(true);
        }
    }
    DisabledWhileOpen(const DisabledWhileOpen&) = delete;
    DisabledWhileOpen& operator=(const DisabledWhileOpen&) = delete;

private:
    std::vector<QWidget*> disabled_;
};

} // namespace

void connect_windows(MainWindow& main, const Services& services) {
    QObject::connect(&main, &MainWindow::linkManagerRequested, &main,
                     [&main, services] { open_link_manager(main, services); });
    QObject::connect(&main, &MainWindow::historyRequested, &main, [&main, services] { open_history(main, services); });
}

void open_link_manager(MainWindow& main, const Services& services) {
    // The manager stays modal over the main window, so the pasted text cannot change while it is open.
    LinkManagerWindow manager(services, main, main.pasted_address());
    QObject::connect(&manager, &LinkManagerWindow::linksChanged, &main, &MainWindow::refresh_link_selector);
    const DisabledWhileOpen disabled(main);
    manager.exec();
}

void open_history(MainWindow& main, const Services& services) {
    HistoryWindow window(services, main);
    QObject::connect(&window, &HistoryWindow::addressChosen, &main, &MainWindow::set_pasted_address);
    // Modal for the whole program, as every dialog of it is: the main window takes no input until
    // the history window has closed.
    window.setWindowModality(Qt::ApplicationModal);
    const DisabledWhileOpen disabled(main);
    window.exec();
}

void update_subscriptions_at_start(MainWindow& main, SubscriptionUpdater& updater) {
    QObject::connect(&updater, &SubscriptionUpdater::linksAdded, &main, &MainWindow::refresh_link_selector);
    QTimer::singleShot(0, &updater, [&updater] { updater.update_due(); });
}

} // namespace lorvane
