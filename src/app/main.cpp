// Program start: the look, the program's own folder as the current directory, the real services,
// and the main window, whose creation handler (announcement included) has run before it is shown.

#include "app/wiring.h"
#include "platform/run_dir.h"
#include "ui/kit/look.h"
#include "ui/kit/services.h"
#include "ui/main/main_window.h"

#include <QApplication>

#include <filesystem>
#include <system_error>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    lorvane::apply_program_look();

    const lorvane::Text program_folder = lorvane::run_dir();
    std::error_code ignored;
    std::filesystem::current_path(program_folder, ignored);

    lorvane::Services services = lorvane::real_services(program_folder);
    // A fetch blocks the one GUI thread; the pointer shows that the program is busy meanwhile.
    services.fetch = [fetch = services.fetch](const lorvane::Text& address) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        lorvane::Bytes body = fetch(address);
        QApplication::restoreOverrideCursor();
        return body;
    };

    lorvane::MainWindow window(services);
    lorvane::connect_windows(window, services);
    window.show();
    return QApplication::exec();
}
