#pragma once

// Driving real windows in the GUI tests the way a user's desktop does.

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace lorvane::test {

// The control of `window` with this object name (its name in the program's design, such as
// 编辑框1); a test that asks for one that is not there fails where it asks.
template <typename Control>
Control* control(const QObject& window, const QString& name) {
    auto* found = window.findChild<Control*>(name);
    if (found == nullptr) {
        qFatal("no control named %s", qPrintable(name));
    }
    return found;
}

// Shows `window` and waits until it is the active window.
inline bool show_and_activate(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Clicks `control` through its window, as the window system delivers a click, so that a modal window
// that blocks its window stops the click too.
inline void click_through_window(QWidget& control) {
    QWindow* window = control.window()->windowHandle();
    QVERIFY(window != nullptr);
    const QPoint centre = control.mapTo(control.window(), control.rect().center());
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
}

} // namespace lorvane::test
