#pragma once

// The program's windows tied together: the main window asks for the link manager and the history
// window, the app opens them modally over it, and what they announce reaches the main window.

#include "ui/kit/services.h"

namespace lorvane {

class MainWindow;

// Connects the main window's requests to the two dialogs, built with `services` each time they
// open. A main window built without this opens no dialog.
void connect_windows(MainWindow& main, const Services& services);

// The link manager over `main`, run modally; its changes refresh the main window's selector.
void open_link_manager(MainWindow& main, const Services& services);
// The history window over `main`, run modally; a chosen record's address goes into the main window.
void open_history(MainWindow& main, const Services& services);

} // namespace lorvane
