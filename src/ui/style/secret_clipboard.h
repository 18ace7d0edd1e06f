#pragma once

// The system clipboard as a place for one secret at a time. A copied secret is offered as plain
// text together with the hint that clipboard managers honour for passwords
// (x-kde-passwordManagerHint = "secret": not kept in their history).

#include <QString>

namespace kiv::ui {

inline constexpr const char* PASSWORD_MANAGER_HINT_FORMAT = "x-kde-passwordManagerHint";
inline constexpr const char* PASSWORD_MANAGER_HINT_SECRET = "secret";

// Empties the clipboard and puts `value` on it as text with the secret hint.
void put_secret_on_clipboard(const QString& value);

// Empties the clipboard when its text is exactly `expected`. A clipboard that holds no text
// (empty, or something other than text) counts as holding nothing and is left alone.
// Returns true when it was emptied.
bool clear_clipboard_if_holds(const QString& expected);

}  // namespace kiv::ui
