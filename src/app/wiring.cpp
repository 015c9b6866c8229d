#include "app/wiring.h"

#include "ui/history/history_window.h"
#include "ui/links/link_manager.h"
#include "ui/main/main_window.h"

namespace lorvane {

void connect_windows(MainWindow& main, const Services& services) {
    QObject::connect(&main, &MainWindow::linkManagerRequested, &main,
                     [&main, services] { open_link_manager(main, services); });
    QObject::connect(&main, &MainWindow::historyRequested, &main, [&main, services] { open_history(main, services); });
}

void open_link_manager(MainWindow& main, const Services& services) {
    LinkManagerWindow manager(services, main);
    QObject::connect(&manager, &LinkManagerWindow::linksChanged, &main, &MainWindow::refresh_link_selector);
    manager.exec();
}

void open_history(MainWindow& main, const Services& services) {
    HistoryWindow window(services, main);
    QObject::connect(&window, &HistoryWindow::addressChosen, &main, &MainWindow::set_pasted_address);
    // Modal for the whole program, as every dialog of it is: the main window takes no input until
    // the history window has closed.
    window.setWindowModality(Qt::ApplicationModal);
    window.exec();
}

} // namespace lorvane
