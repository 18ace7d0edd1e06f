#pragma once

#include <QLineEdit>
#include <QString>
#include <limits>
#include <optional>

namespace kiv::ui {

// The mask of every password field.
inline constexpr char16_t PASSWORD_MASK = u'\u25CF';  // "●"

// Single-line fields take texts of any length: Qt's default limit (32767) would cut a longer
// value silently, and an edit would then store it shortened.
inline constexpr int NO_LENGTH_LIMIT = std::numeric_limits<int>::max();

// Gives an existing single-line field the common look: ENTRY_BG / ENTRY_FG, flat with a 1-px
// ring (BORDER, ACCENT while focused), FONT_ENTRY, and no length limit. With `show` (always "●"
// here) every character is displayed as that mask (set_masked). A read-only field keeps the
// ENTRY_BG background.
void style_entry(QLineEdit* e, std::optional<QString> show = std::nullopt);

// A field that shows a value the user cannot type over (it is changed another way): read-only,
// in the look of style_entry but on SIDE_BG with FG_DIM text and the arrow pointer, so that it
// does not look like a place to type. It can still take the focus, to be read and copied from.
void style_read_only_entry(QLineEdit* e);

// Takes the length limit off `e`.
void lift_length_limit(QLineEdit* e);

// What a field holding a secret tells the input method: compose as usual, but learn and predict
// nothing and change no letter case. No ImhHiddenText: with it input methods (IBus, Fcitx, the
// Windows IME) and dead keys refuse to compose, so a phrase in kana or kanji could only be pasted.
inline constexpr Qt::InputMethodHints SECRET_INPUT_HINTS =
    Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

// Shows the secret held by `e` masked or, for the "👁" buttons, plainly, with SECRET_INPUT_HINTS
// either way. Every echo-mode change goes through here: Qt sets ImhHiddenText again on each one.
void set_masked(QLineEdit* e, bool masked);

// A masked field (style_entry with "●", a MaskedField: no cut glyph at its left edge) with
// `accessible_name`, the label it sits under.
QLineEdit* make_masked_field(QWidget* parent, const QString& accessible_name);

}  // namespace kiv::ui
