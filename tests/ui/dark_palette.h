#pragma once

// A dark palette, as a system's dark theme gives one, and the application's palette changed for as
// long as a test needs it.

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QPoint>
#include <QWidget>

namespace lorvane::test {

// Dark greys with light text; every colour differs from the light palette's and from each other.
inline QPalette dark_palette() {
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, QColor colour) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, role, colour);
        }
    };
    set(QPalette::Window, QColor(40, 42, 46));
    set(QPalette::WindowText, QColor(225, 226, 228));
    set(QPalette::Base, QColor(24, 25, 28));
    set(QPalette::AlternateBase, QColor(34, 35, 38));
    set(QPalette::Text, QColor(236, 237, 238));
    set(QPalette::PlaceholderText, QColor(140, 142, 146));
    set(QPalette::Button, QColor(52, 54, 58));
    set(QPalette::ButtonText, QColor(230, 231, 232));
    set(QPalette::Highlight, QColor(38, 110, 190));
    set(QPalette::HighlightedText, QColor(250, 250, 250));
    set(QPalette::Light, QColor(80, 82, 86));
    set(QPalette::Midlight, QColor(66, 68, 72));
    set(QPalette::Mid, QColor(44, 46, 50));
    set(QPalette::Dark, QColor(20, 21, 23));
    set(QPalette::Shadow, QColor(8, 8, 8));
    // A list without the focus shows its selection in another blue, as a theme may.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(60, 70, 90));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(200, 200, 200));
    return palette;
}

// The application's palette is `palette` while this lives, and the one it had after. The windows
// hear of a new palette through posted events, as they do when the system's theme changes: they are
// delivered before the constructor and the destructor return.
class ApplicationPalette {
public:
    explicit ApplicationPalette(const QPalette& palette) : saved_(QApplication::palette()) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
    }
    ~ApplicationPalette() {
        QApplication::setPalette(saved_);
        QCoreApplication::processEvents();
    }
    ApplicationPalette(const ApplicationPalette&) = delete;
    ApplicationPalette& operator=(const ApplicationPalette&) = delete;

private:
    QPalette saved_;
};

// The colour painted at `point` of `widget`, as it is drawn now.
inline QColor painted_at(QWidget& widget, QPoint point) {
    return widget.grab().toImage().pixelColor(point);
}

} // namespace lorvane::test
