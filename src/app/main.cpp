// Program start: the command line, the folder that holds the data (chosen once), the look, the
// real services, and the main window, shown at once; the announcement arrives when the server
// answers, and the subscriptions that are due are updated in the background.

#include "app/command_line.h"
#include "app/instance_channel.h"
#include "app/outside_addresses.h"
#include "app/wiring.h"
#include "platform/data_home.h"
#include "platform/memory.h"
#include "platform/run_dir.h"
#include "ui/kit/background_fetcher.h"
#include "ui/kit/look.h"
#include "ui/kit/play_checker.h"
#include "ui/kit/services.h"
#include "ui/links/subscription_updater.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QDir>

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    lorvane::keep_freed_memory_for_reuse();
    const lorvane::CommandLine command_line = lorvane::read_command_line(argc, argv);
    if (command_line.exit_status) {
        return *command_line.exit_status;
    }
    const lorvane::UserFolders user_folders = lorvane::user_folders_from_environment();
    const lorvane::Text data_root = lorvane::choose_data_root(command_line.data_root, lorvane::run_dir(),
                                                              user_folders.data_home, user_folders.home);

    // The toolkit gets the program's name and Qt's standard options, nothing of the program's own;
    // QApplication keeps the array, so it lives as long as the application.
    std::vector<std::string> toolkit_storage{argc > 0 ? std::string(argv[0]) : std::string("lorvane")};
    toolkit_storage.insert(toolkit_storage.end(), command_line.toolkit_arguments.begin(),
                           command_line.toolkit_arguments.end());
    std::vector<char*> toolkit_argv;
    for (std::string& argument : toolkit_storage) {
        toolkit_argv.push_back(argument.data());
    }
    int toolkit_argc = static_cast<int>(toolkit_argv.size());
    toolkit_argv.push_back(nullptr);
    QApplication application(toolkit_argc, toolkit_argv.data());
    QGuiApplication::setDesktopFileName(lorvane::application_id());
    lorvane::apply_program_look();

    lorvane::enter_directory(data_root);

    // A copy that already answers for this data folder takes the addresses, and this one is done.
#ifdef _WIN32
    const QString shared_temp = QDir::tempPath();
#else
    const QString shared_temp = QStringLiteral("/tmp");
#endif
    lorvane::InstanceChannel channel(lorvane::instance_folder(std::getenv("XDG_RUNTIME_DIR"), shared_temp), data_root);
    if (channel.start(command_line.addresses) == lorvane::InstanceChannel::Role::handed_over) {
        return 0;
    }

    // Declared before the windows, so it outlives them: when the program ends, what is still being
    // fetched is abandoned at once, a host name still being looked up included.
    lorvane::BackgroundFetcher fetcher;
    // The play checks load pages in lorvane-probe, installed beside the program; without it, or
    // where it can have no sandbox, they are today's HTTP checks.
    lorvane::ProbeClient probe(lorvane::ProbeClient::probe_beside_program(), fetcher.as_fetcher());
    const lorvane::Services services =
        lorvane::real_services(data_root, fetcher.as_fetcher(), probe.as_play_check());

    lorvane::MainWindow window(services);
    lorvane::connect_windows(window, services);
    lorvane::SubscriptionUpdater updater(services);
    lorvane::update_subscriptions_at_start(window, updater);
    window.show();
    lorvane::take_outside_addresses(window, channel, command_line.addresses);
    return QApplication::exec();
}
