#pragma once

// The program's windows tied together: the main window asks for the link manager and the history
// window, the app opens them modally over it, and what they announce reaches the main window; and the
// subscriptions updated at start-up.

#include "ui/kit/services.h"

namespace lorvane {

class MainWindow;
class SubscriptionUpdater;

// Connects the main window's requests to the two dialogs, built with `services` each time they
// open. A main window built without this opens no dialog.
void connect_windows(MainWindow& main, const Services& services);

// The link manager over `main`, run modally; its changes refresh the main window's selector.
void open_link_manager(MainWindow& main, const Services& services);
// The history window over `main`, run modally; a chosen record's address goes into the main window.
void open_history(MainWindow& main, const Services& services);

// The subscriptions that are due (last updated more than a day ago, or never), updated in the
// background once the event loop runs, so after the main window has shown; nothing waits for them.
// Links they add reach the main window's selector. A failure shows nothing: its error waits in the
// subscription dialog. `updater` outlives the updates it starts.
void update_subscriptions_at_start(MainWindow& main, SubscriptionUpdater& updater);

} // namespace lorvane
