#pragma once

// Return and keypad Enter press a push button that has the focus, as Space does, in a dialog and
// in a plain window alike. The button does not become a dialog's default button by it: Return in
// a field still goes to the window.

class QAbstractButton;

namespace kiv::ui {

// From now on Return and keypad Enter (no modifier besides the keypad's) press `button` while it
// has the focus; a held key presses it once.
void press_on_return(QAbstractButton* button);

}  // namespace kiv::ui
