#pragma once

// make_btn: the flat push button of every window; accept_cancel_row: a dialog's two closing
// buttons.

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <functional>

#include "ui/style/palette.h"

namespace kiv::ui {

struct ButtonStyle {
    const char* bg = BTN_BG;
    const char* fg = BTN_FG;
    int width = 10;  // in characters of FONT_B (char_width.h)
    int padx = 8;    // text inset left and right, px
    int pady = 4;    // text inset top and bottom, px
};

// A flat button whose natural width is `width` characters of its font plus the insets
// (wider when its text needs more, so nothing is clipped).
class FlatButton : public QPushButton {
    Q_OBJECT
public:
    FlatButton(const QString& text, const ButtonStyle& style, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    const ButtonStyle& button_style() const { return style_; }

private:
    ButtonStyle style_;
};

// Creates (without placing) a flat button: `text`, `command` on click, the given colours, FONT_B,
// ACCENT2 with BTN_FG while pressed whatever the background, hand cursor, insets and width.
// Return and keypad Enter press it while it has the focus (return_press.h); it is never a default
// button unless its dialog makes it one.
FlatButton* make_btn(QWidget* parent, const QString& text, std::function<void()> command,
                     const ButtonStyle& style = {});

// A dialog's row of two buttons at its left, 8 px apart: `accept_text` (accepts the dialog,
// `accept_width` characters wide) and "キャンセル" (rejects it). The caller adds the row to its
// layout and sets its margins.
struct AcceptCancelRow {
    QHBoxLayout* row;
    FlatButton* accept;
    FlatButton* cancel;
};
AcceptCancelRow accept_cancel_row(QDialog* dialog, const QString& accept_text, int accept_width);

// A dialog's "キャンセル" (ACCENT2, 10 characters wide): rejects `dialog`.
FlatButton* make_cancel_btn(QDialog* dialog);

// The style sheet make_btn gives a button with these colours (exposed for buttons that change
// colour later).
QString flat_button_sheet(const char* bg, const char* fg, int padx, int pady);

}  // namespace kiv::ui
