#include "ui/kit/keyboard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

bool is_enter(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

bool is_context_menu_key(const QKeyEvent& key) {
    return key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier;
}

// The buttons Enter would otherwise pass by. A default or auto-default button, as in Qt's own
// dialogs, already takes Enter itself.
QAbstractButton* button_for_enter(QObject& target) {
    if (auto* push = qobject_cast<QPushButton*>(&target)) {
        return push->autoDefault() || push->isDefault() ? nullptr : push;
    }
    return qobject_cast<QToolButton*>(&target);
}

// What the window system sends for the Menu key: a keyboard context menu event to the focused
// control, at its text cursor or its current item, which goes up to the parents while no one takes it.
void open_context_menu(QWidget& control, Qt::KeyboardModifiers modifiers) {
    const QPoint place = control.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, place, control.mapToGlobal(place), modifiers);
    QCoreApplication::sendEvent(&control, &menu);
}

class KeyboardConventions : public QObject {
public:
    explicit KeyboardConventions(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
            return false;
        }
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (is_enter(key)) {
            if (QAbstractButton* button = button_for_enter(*watched)) {
                // Held down, Enter presses once: a repeated press would open the browser again and again.
                if (!key.isAutoRepeat()) {
                    button->click();
                }
                return true;
            }
            return false;
        }
        if (is_context_menu_key(key)) {
            open_context_menu(*static_cast<QWidget*>(watched), key.modifiers());
            return true;
        }
        return false;
    }
};

const QString conventions_name = u"lorvane-keyboard-conventions"_s;

} // namespace

void install_keyboard_conventions() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr ||
        application->findChild<QObject*>(conventions_name, Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    auto* conventions = new KeyboardConventions(application);
    conventions->setObjectName(conventions_name);
    application->installEventFilter(conventions);
}

} // namespace lorvane
