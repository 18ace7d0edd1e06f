#pragma once

// The system clipboard as a place for one secret at a time. A copied secret is offered as plain
// text together with the platform's marks that keep it out of clipboard histories
// (secret_clipboard_marks() of platform_style.h).

#include <QString>

namespace kiv::ui {

// Empties the clipboard and puts `value` on it as text with the secret marks.
void put_secret_on_clipboard(const QString& value);

// Empties the clipboard when its text is exactly `expected`. A clipboard that holds no text
// (empty, or something other than text) counts as holding nothing and is left alone.
// Returns true when it was emptied.
bool clear_clipboard_if_holds(const QString& expected);

}  // namespace kiv::ui
