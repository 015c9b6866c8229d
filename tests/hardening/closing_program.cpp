// The program as main.cpp builds it, over an empty program folder, closed from the test: a line on
// standard input closes the main window. It prints "closed" once the fetcher and the window are gone,
// just before the program returns from main.

#include "ui/kit/background_fetcher.h"
#include "ui/kit/services.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        return 1;
    }
    {
        // As in main.cpp: the fetcher outlives the window, and the announcement is fetched from the
        // program's own server, whose name is looked up first.
        lorvane::BackgroundFetcher fetcher;
        lorvane::Services services =
            lorvane::real_services(QFile::encodeName(folder.path()).toStdString(), fetcher.as_fetcher());
        services.open_browser = [](const lorvane::Text&) {};
        lorvane::MainWindow window(services);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &window, [&window] { window.close(); });
        window.show();
        QApplication::exec();
    }
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}
