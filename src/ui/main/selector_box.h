#pragma once

// The link selector's box: an editable combo box that reports only what the user picks from its
// list. Typing a link's name and leaving the field, or turning the wheel or pressing an arrow key
// over the closed box, picks nothing.

#include <QComboBox>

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

} // namespace lorvane
