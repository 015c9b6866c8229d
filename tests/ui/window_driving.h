#pragma once

// Driving real windows in the GUI tests the way a user's desktop does.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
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

// The texts of the context menu that Shift+F10 opens on `control` (shortcuts after a tab left out),
// the menu closed again; empty when none opened. A menu run with exec() is looked at from within its
// own loop, one shown with popup() right after the key.
inline QStringList menu_on_shift_f10(QWidget& control) {
    QStringList texts;
    bool seen = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    texts << action->text().section(u'\t', 0, 0);
                }
            }
            seen = true;
            menu->close();
        }
    });
    poll.start();
    QTest::keyClick(&control, Qt::Key_F10, Qt::ShiftModifier);
    constexpr int turns = 10;
    for (int turn = 0; turn < turns && !seen; ++turn) {
        QCoreApplication::processEvents();
    }
    return texts;
}

} // namespace lorvane::test
