// Program start: the command line, the folder that holds the data (chosen once), the look, the
// real services, and the main window, shown at once; the announcement arrives when the server
// answers, and the subscriptions that are due are updated in the background.

#include "app/command_line.h"
#include "app/wiring.h"
#include "platform/data_home.h"
#include "platform/memory.h"
#include "platform/run_dir.h"
#include "ui/kit/background_fetcher.h"
#include "ui/kit/look.h"
#include "ui/kit/services.h"
#include "ui/links/subscription_updater.h"
#include "ui/main/main_window.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <system_error>

int main(int argc, char* argv[]) {
    lorvane::keep_freed_memory_for_reuse();
    const lorvane::CommandLine command_line = lorvane::read_command_line(argc, argv);
    if (command_line.exit_status) {
        return *command_line.exit_status;
    }
    const lorvane::Text data_root = lorvane::choose_data_root(command_line.data_root, lorvane::run_dir(),
                                                              std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));

    // The command line above is the whole of it: the toolkit gets no options of its own from it.
    int toolkit_argc = argc > 0 ? 1 : 0;
    QApplication application(toolkit_argc, argv);
    QGuiApplication::setDesktopFileName(lorvane::application_id());
    lorvane::apply_program_look();

    std::error_code ignored;
    std::filesystem::current_path(data_root, ignored);

    // Declared before the windows, so it outlives them: when the program ends, what is still being
    // fetched is abandoned at once, a host name still being looked up included.
    lorvane::BackgroundFetcher fetcher;
    const lorvane::Services services = lorvane::real_services(data_root, fetcher.as_fetcher());

    lorvane::MainWindow window(services);
    lorvane::connect_windows(window, services);
    lorvane::SubscriptionUpdater updater(services);
    lorvane::update_subscriptions_at_start(window, updater);
    window.show();
    return QApplication::exec();
}
