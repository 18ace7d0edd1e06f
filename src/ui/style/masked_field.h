#pragma once

// The single-line field of a secret (make_masked_field): "●" for each character, or the text
// plainly while a "👁" shows it. A masked text longer than the field never shows a cut glyph at
// its left edge: a right text margin narrows the visible line by what would show of a glyph
// there when the field is scrolled to the end of the text, for every width and length.

#include <QLineEdit>

namespace kiv::ui {

class MaskedField : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskedField(QWidget* parent);

    // The sizes of the field without the margin that fits the glyphs (which follows the size).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Sets that margin for the present width, font, text and echo mode (set_masked calls it).
    void fit_to_mask();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
};

}  // namespace kiv::ui
