#include "ui/main/marquee.h"

#include "ui/kit/widget_text.h"
#include "ui/main/main_window.h"
#include "web/web.h"

#include <QLabel>

namespace lorvane {

QString marquee_text(const Text& announcement) {
    QString text = to_qstring(announcement);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

void MainWindow::show_announcement() {
    // Any answer counts, whatever its status; an empty or failed one leaves the strip empty.
    marquee_label->setText(marquee_text(decode_utf8_to_gbk(services_.fetch(services_.announcement_endpoint))));
}

void MainWindow::move_marquee() {
    marquee_label->move(marquee_label->x() - 1, marquee_label->y());
    // Once its right edge has reached the window's left edge, the strip comes in again from the right.
    // The outer width is read at each reset: the frame is the window manager's and known only once the
    // window is on screen.
    if (marquee_label->x() == -marquee_label->width()) {
        marquee_label->move(frameGeometry().width(), marquee_label->y());
    }
}

} // namespace lorvane
