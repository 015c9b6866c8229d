// Renders the program's SVG icon into the PNG sizes of the hicolor icon theme, at build time, with
// the same renderer the running program draws its window icon with.
//
//     lorvane_render_icons <icon.svg> <output folder> <size>...
//
// writes <output folder>/<size>.png for each size.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[]) {
    // A build machine has no screen, and drawing into an image needs none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    constexpr int first_size = 3;
    if (arguments.size() <= first_size) {
        std::fputs("usage: lorvane_render_icons <icon.svg> <output folder> <size>...\n", stderr);
        return 2;
    }

    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "lorvane_render_icons: cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    const QDir output(arguments.at(2));
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "lorvane_render_icons: cannot make %s\n", qPrintable(output.path()));
        return 1;
    }
    for (qsizetype i = first_size; i < arguments.size(); ++i) {
        bool is_number = false;
        const int size = arguments.at(i).toInt(&is_number);
        if (!is_number || size <= 0) {
            std::fprintf(stderr, "lorvane_render_icons: not a size: %s\n", qPrintable(arguments.at(i)));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString file = output.filePath(QString::number(size) + QStringLiteral(".png"));
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "lorvane_render_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
