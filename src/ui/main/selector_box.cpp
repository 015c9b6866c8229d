#include "ui/main/selector_box.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>

namespace lorvane {

void SelectorBox::showPopup() {
    if (!connected_) {
        connected_ = true;
        connect(this, &QComboBox::activated, this, [this] {
            if (list_open_) {
                emit picked();
            }
        });
    }
    list_open_ = true;
    QComboBox::showPopup();
}

void SelectorBox::hidePopup() {
    QComboBox::hidePopup();
    // A pick is reported right after the list has closed, in the same turn of the event loop; once
    // that turn is over, nothing more is a pick from the list.
    QTimer::singleShot(0, this, [this] { list_open_ = false; });
}

void SelectorBox::wheelEvent(QWheelEvent* event) {
    // The closed box keeps its item; the wheel goes to whatever is behind it.
    event->ignore();
}

void SelectorBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Alt+Down and F4 open the list as ever; a plain arrow does not step through it.
        if (!(event->modifiers() & Qt::AltModifier)) {
            event->ignore();
            return;
        }
        break;
    default:
        break;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace lorvane
