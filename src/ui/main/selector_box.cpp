#include "ui/main/selector_box.h"

#include <QKeyEvent>
#include <QPainter>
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

namespace {

constexpr int mark_diameter = 8;
constexpr int mark_gap = 4;

} // namespace

QSize MarkedItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 1);
}

void MarkedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant colour = index.data(mark_colour_role);
    if (!colour.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString text = index.data(mark_text_role).toString();
    const int text_width = option.fontMetrics.horizontalAdvance(text);
    const int mark_width = mark_gap + mark_diameter + mark_gap + text_width + mark_gap;
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    const QRect row = option.rect;
    const QRect mark_area(row.right() - mark_width + 1, row.top(), mark_width, row.height());
    // Cover the end of a long name with the row's own background before the mark goes on it.
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->fillRect(mark_area, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour.value<QColor>());
    const QRect dot(mark_area.left() + mark_gap, row.center().y() - mark_diameter / 2 + 1, mark_diameter, mark_diameter);
    painter->drawEllipse(dot);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(dot.right() + mark_gap + 1, row.top(), text_width + mark_gap, row.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

} // namespace lorvane
