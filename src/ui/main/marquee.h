#pragma once

// The announcement strip 透明标签1: the text the program's own server publishes, fetched once at
// start-up and scrolled from right to left by 时钟1.

#include "text/text.h"

#include <QLabel>
#include <QPixmap>
#include <QString>

namespace lorvane {

// The longest announcement shown, in bytes of GBK text: the strip is 1,880 pixels wide, and a
// server's answer of megabytes would otherwise be carried along.
inline constexpr std::size_t longest_announcement = 4096;

// The announcement as the strip shows it: its first 4 KiB, whole characters only, on one line, each
// line break (CR LF, CR or LF) shown as one blank.
QString marquee_text(const Text& announcement);

// A label that draws its text into a picture once and then only copies the picture, so that moving
// it every 20 ms costs the same whatever the text. Only the text is painted: the window shows
// through around it.
class MarqueeLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    // Sets the text and draws it anew at the next paint.
    void set_marquee_text(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap picture_;
    bool stale_ = true;
};

} // namespace lorvane
