#pragma once

// The status line of a window: initially empty, FONT_S in ACCENT unless said otherwise; each
// message replaces the one before. Screen readers see what it is (its description, "状態" unless
// said otherwise) and what it says (its accessible name is the message), and every new message
// is announced to them.

#include <QString>

#include "ui/style/palette.h"
#include "ui/widgets/wrap_label.h"

namespace kiv::ui {

class StatusLine : public WrapLabel {
    Q_OBJECT
public:
    // Lines wrap at `wrap_width` px (0: never; WrapLabel::FIT_WIDTH: at the width given).
    StatusLine(QWidget* parent, int wrap_width = 0, Qt::Alignment align = Qt::AlignHCenter,
               const char* colour = ACCENT, const QString& what = QStringLiteral("状態"));

    // Shows `text` in place of the message before (empty: none) and, unless told not to,
    // announces it (again, when it is the same message once more). Its accessible name follows
    // the text either way.
    void set_message(const QString& text, bool announce = true);
    void clear_message() { set_message(QString()); }
    // Reads the message shown out to screen readers (nothing when there is none): for a text
    // that changes on its own, such as a countdown, which is announced once.
    void announce();

    // Keeps room for `lines` lines, so that a longer message does not push the window's
    // content about (or, in a window of fixed size, out of it).
    void reserve_lines(int lines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    // The height of the reserved lines, margins included.
    int reserved_height() const;

    int reserved_lines_ = 1;
};

}  // namespace kiv::ui
