#pragma once

// How an address reaches 编辑框1 without being typed or pasted: from the clipboard when the main
// window becomes active, and by dropping a link or text on the window, or on "组合全屏打开", which
// then also combines. The grey hint of the empty box says so. Whether the clipboard is read is the
// check item of the window's background menu, remembered in "组合框配置".

#include "store/data_file.h"
#include "text/text.h"

#include <QObject>
#include <QString>

class QAction;
class QContextMenuEvent;
class QEvent;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace lorvane {

class DataSnapshot;
class MainWindow;

// "读取剪贴板" in "组合框配置": "0" when the clipboard is not to be read; any other value, or none,
// reads it.
const Text& clipboard_option_key();

// The address the clipboard's text stands for (by the pasted-text rules), when 编辑框1 is to take that
// text as the window becomes active: the text is at most outside_text_limit bytes, the address is a
// plain web address, it differs from `last_taken` (the address taken the last time) and from the
// address that `edit_box` stands for, and the box is empty (blanks aside) or holds `last_combined`,
// the text it held at the last combine. Empty text otherwise.
Text clipboard_address_to_take(const Text& clipboard, const Text& edit_box, const Text& last_taken,
                               const Text& last_combined);

class AddressPickup : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressPickup)

public:
    // Watches `window`, the box and the button for activation, the background menu and drops.
    AddressPickup(MainWindow& window, QPlainTextEdit& edit, QPushButton& combine_button, DataFile data);
    ~AddressPickup() override;

    // The option as the data file holds it.
    void read_option(const DataSnapshot& data);
    // A combine opened what 编辑框1 holds now.
    void note_combined();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take_from_clipboard();
    bool show_background_menu(const QContextMenuEvent& event);
    bool take_drop(QEvent& event, bool combine);
    void save_option(bool on) const;

    MainWindow& window_;
    QPlainTextEdit& edit_;
    QPushButton& combine_button_;
    const DataFile data_;
    QMenu* const menu_;
    QAction* const clipboard_option_;
    Text last_taken_;
    QString last_combined_;
};

} // namespace lorvane
