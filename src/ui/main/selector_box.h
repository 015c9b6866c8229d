#pragma once

// The link selector's box: an editable combo box that reports only what the user picks from its
// list. Typing a link's name and leaving the field, or turning the wheel or pressing an arrow key
// over the closed box, picks nothing.

#include <QComboBox>
#include <QStyledItemDelegate>

namespace lorvane {

class SelectorBox : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override;
    void hidePopup() override;

signals:
    // An item was picked from the open list.
    void picked();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Set while the list is open and until the events of its closing have been handled: the toolkit
    // closes the list before it reports the pick.
    bool list_open_ = false;
    bool connected_ = false;
};

// The role of an item that keeps its link's stored name, byte for byte.
inline constexpr int selector_name_role = Qt::UserRole;

// The selector's list items: one pixel taller than the toolkit draws them, and, at their right end, a
// small coloured mark and the milliseconds of the link's result for the pasted address's site. The
// item's text stays the link's name; the mark comes from these roles of the item.
class MarkedItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int mark_colour_role = Qt::UserRole + 1; // QColor; none for no mark
    static constexpr int mark_text_role = Qt::UserRole + 2;   // "123毫秒", "失败"

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace lorvane
