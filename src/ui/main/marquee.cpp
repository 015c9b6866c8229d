#include "ui/main/marquee.h"

#include "ui/kit/widget_text.h"
#include "ui/main/main_window.h"
#include "web/web.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace lorvane {

QString marquee_text(const Text& announcement) {
    Text shown = announcement.substr(0, longest_announcement);
    if (last_character_cut(shown)) {
        shown.pop_back();
    }
    QString text = to_qstring(shown);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

void MarqueeLabel::set_marquee_text(const QString& text) {
    setText(text);
    stale_ = true;
    update();
}

void MarqueeLabel::paintEvent(QPaintEvent*) {
    if (stale_) {
        const qreal ratio = devicePixelRatioF();
        picture_ = QPixmap(size() * ratio);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        QPainter draw(&picture_);
        draw.setFont(font());
        draw.setPen(palette().color(QPalette::WindowText));
        draw.drawText(QRect(QPoint(0, 0), size()), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
        stale_ = false;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

void MarqueeLabel::resizeEvent(QResizeEvent* event) {
    stale_ = true;
    QLabel::resizeEvent(event);
}

void MarqueeLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        stale_ = true;
    }
    QLabel::changeEvent(event);
}

void MainWindow::show_announcement() {
    // The strip stays empty until the server has answered.
    show_marquee_text(Text());
    services_.fetch(services_.announcement_endpoint, *this, [this](const HttpResponse& answer) {
        // An error page is no announcement: only a successful answer is shown.
        const bool success = answer.status >= 200 && answer.status <= 299;
        show_marquee_text(success ? decode_utf8_to_gbk(answer.body) : Text());
    });
}

void MainWindow::show_marquee_text(const Text& announcement) {
    marquee_label->set_marquee_text(marquee_text(announcement));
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
