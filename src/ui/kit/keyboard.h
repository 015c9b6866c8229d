#pragma once

// The keys every window of the program answers to in the same way, whichever control has the
// focus: Enter or Return on a focused button presses it, as Space does, and Shift+F10 opens the
// focused control's context menu, as the Menu key does. The windows have no default button, so
// Enter on an edit box still presses nothing.

namespace lorvane {

// Installs the handling on the running QApplication, once however often it is called.
void install_keyboard_conventions();

} // namespace lorvane
