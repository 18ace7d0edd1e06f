#pragma once

// Widths given in characters. A character is the advance of "0" in the font, as toolkits that
// size widgets in characters measure it; the font's average character width is no measure here,
// because in a CJK face it is a full-width glyph, twice as wide as a Latin digit.

#include <QFont>
#include <QWidget>

namespace kiv::ui {

// The width of one character of `f`, in (fractional) pixels.
qreal char_width(const QFont& f);

// The width of `n` characters of `f` / of the widget's own font, in whole pixels (rounded up).
int chars_width(const QFont& f, int n);
int chars_width(const QWidget* w, int n);

}  // namespace kiv::ui
