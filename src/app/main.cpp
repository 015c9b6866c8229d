// Program start: the shared key lists, the look, the program's own folder as the current directory,
// and the main window, whose creation handler (announcement included) has run before it is shown.

#include "app/command_line.h"
#include "app/shared_lists.h"
#include "platform/data_home.h"
#include "platform/http.h"
#include "platform/run_dir.h"
#include "ui/main/look.h"
#include "ui/main/main_window.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <system_error>

int main(int argc, char* argv[]) {
    const lorvane::CommandLine command_line = lorvane::read_command_line(argc, argv);
    if (command_line.exit_status) {
        return *command_line.exit_status;
    }
    // bridge: the lead replaces this when the data folder is passed in
    lorvane::set_run_dir_for_tests(lorvane::choose_data_root(command_line.data_root, lorvane::run_dir(),
                                                             std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));

    // The command line above is the whole of it: the toolkit gets no options of its own from it.
    int toolkit_argc = argc > 0 ? 1 : 0;
    QApplication application(toolkit_argc, argv);
    QGuiApplication::setDesktopFileName(lorvane::application_id());
    lorvane::apply_program_look();
    // A fetch blocks the one GUI thread; the pointer shows that the program is busy meanwhile.
    lorvane::set_busy_hooks([] { QApplication::setOverrideCursor(Qt::WaitCursor); },
                            [] { QApplication::restoreOverrideCursor(); });

    // The shared lists are made, empty, before any window uses them, and released when main returns.
    lorvane::link_names();
    lorvane::history_keys();

    std::error_code ignored;
    std::filesystem::current_path(lorvane::run_dir(), ignored);

    lorvane::MainWindow window;
    lorvane::connect_dialogs(window);
    window.show();
    return QApplication::exec();
}
