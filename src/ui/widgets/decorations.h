#pragma once

// The small pieces card windows are built from: accent strip, labels and headings, the
// separator, the window background (the status line is a class of its own, status_line.h).

#include <QCheckBox>
#include <QWidget>

#include "ui/style/fonts.h"
#include "ui/style/palette.h"
#include "ui/widgets/wrap_label.h"

namespace kiv::ui {

// Paints `w` (a window, dialog or frame) in `colour`.
void set_background(QWidget* w, const char* colour = DARK_BG);

// A full-width strip `height` px high in `colour`.
QWidget* make_accent_strip(QWidget* parent, int height, const char* colour = ACCENT);

// A plain-text label in `spec` and `colour` on a transparent background, wrapped at `wrap_width`
// px (0: never), its lines aligned by `align`.
WrapLabel* make_label(QWidget* parent, const QString& text, const FontSpec& spec,
                      const char* colour = FG, Qt::Alignment align = Qt::AlignLeft,
                      int wrap_width = 0);

// A centred heading (FONT_H by default).
WrapLabel* make_heading(QWidget* parent, const QString& text, const FontSpec& spec = FONT_H,
                        const char* colour = FG);

// A 1-px line in BORDER; full width unless placed otherwise.
QWidget* make_separator(QWidget* parent);

// A tick box whose text wraps at `wrap_width` px (0: never); its accessible name is the text. Its
// square is filled with `checked_fill` when ticked.
QCheckBox* make_check_box(QWidget* parent, const QString& text, const FontSpec& spec,
                          const char* colour = FG, int wrap_width = 0,
                          const char* checked_fill = ENTRY_BG);

}  // namespace kiv::ui
