#pragma once

// What the user is told about a PIN file (quick unlock) that could not be removed, with the
// file's place so that it can be removed by hand.

#include <QString>

namespace kiv::ui {

// The PIN settings dialog's status line after a failed removal: quick unlock stays on.
QString pin_file_not_removed_text();

// After a master password change: the PIN file could be neither rewritten nor removed, so it
// still holds the previous master password.
QString pin_file_left_behind_text();

}  // namespace kiv::ui
