// The main window with an announcement served by the local HTTPS server, to look at the strip by eye:
// under Xvfb, `announcement_preview "text" &` and then `import -window root shot.png`. It runs until
// its window is closed; ctest does not run it.

#include "data_dir.h"
#include "main_test_support.h"

#include "ui/kit/look.h"
#include "ui/kit/services.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QByteArray>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QByteArray announcement =
        argc > 1 ? QByteArray(argv[1])
                 : QByteArrayLiteral("欢迎使用 Lorvane!本公告由本机 HTTPS 服务器提供,从右向左滚动。");

    // A program folder of its own, so that no real Data/URL.ini is touched, and a browser that is
    // never asked.
    const lorvane::test::DataDir dir;
    lorvane::Services services = dir.services();
    services.fetch = lorvane::test::local_fetcher();
    services.announcement_endpoint =
        lorvane::testing::local_servers().https("/page?body=" + announcement.toPercentEncoding().toStdString());

    lorvane::apply_program_look();
    lorvane::MainWindow window(services);
    window.show();
    return QApplication::exec();
}
