// lorvane_bare_page: the web engine's own floor for the probe's start-up. It loads one address in a
// plain QWebEnginePage of the default profile, with no settings and no interceptor, and ends when
// the load has finished. The benchmark times both from their start to the page's first request.
//
//   lorvane_bare_page URL

#include <QGuiApplication>
#include <QUrl>
#include <QWebEnginePage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: lorvane_bare_page URL\n", stderr);
        return EXIT_FAILURE;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication application(argc, argv);
    QWebEnginePage page;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &application, &QCoreApplication::quit);
    page.load(QUrl(QString::fromLocal8Bit(argv[1])));
    return application.exec();
}
