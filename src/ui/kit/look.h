#pragma once

// How every window of the program looks and behaves as a window: the font, the icon, Qt's own texts
// in Chinese, the keys every window shares, a fixed frame centred on the screen, Esc to close, and
// colours that follow the system's palette.

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringView>
#include <Qt>

#include <functional>

class QDialog;
class QLabel;
class QPalette;
class QPushButton;
class QRect;
class QWidget;

namespace lorvane {

// The program's GUI font: a CJK face at 12 pixels, the size the window layouts were drawn for.
QFont program_font();

// Sets the program's font and icon on the running QApplication, so every window carries them, loads
// Qt's Chinese texts (load_toolkit_translation) and installs the keys every window shares
// (install_keyboard_conventions).
void apply_program_look();

// Qt's own texts in Chinese: the buttons of standard dialogs and message boxes, the file dialog,
// the edit boxes' context menus. The program's windows are Chinese whatever the locale, so Qt's
// texts are too. Loads qtbase_zh_CN.qm from Qt's translations folder (Debian's qt6-translations-l10n)
// once; false when it is not there, and Qt's texts stay English.
bool load_toolkit_translation();

// Sets roles of `widget`'s own palette from the palette it would have without them (its parent's,
// or the application's for a window), now and each time that palette changes, as when the system
// switches to a dark palette while the program runs. `adjust` writes only the roles it derives
// into `own`; every other role keeps following.
void follow_palette(QWidget& widget, std::function<void(const QPalette& natural, QPalette& own)> adjust);

// Makes `window` a fixed, non-resizable window of `client_size` with a minimise box and a close box
// but no maximise box, on the button-face colour, centred on the primary screen; Esc without Ctrl,
// Shift or Alt closes it, also from an edit box.
void set_up_fixed_window(QWidget& window, QSize client_size);

// The same fixed, centred frame with Esc to close, as a dialog of its owner: the window manager keeps
// it above the owner and gives it no taskbar button. `buttons` are the frame's title-bar hints (the
// minimise and close boxes, the system menu) on top of the title bar itself.
void set_up_dialog_frame(QDialog& dialog, QSize client_size, Qt::WindowFlags buttons);

// The grey hint of an empty link selector and an empty link list, before any link is stored.
QString first_start_hint();

// Left aligned, single line, vertically centred.
void place_label(QLabel& label, QStringView name, QRect place, QStringView caption);
// Never a default button, also not when it has the focus, so Enter presses nothing.
void place_button(QPushButton& button, QStringView name, QRect place, QStringView caption);

} // namespace lorvane
