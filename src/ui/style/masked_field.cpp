#include "ui/style/masked_field.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

#include "ui/style/style_entry.h"

namespace kiv::ui {
namespace {

// QLineEdit's own inset of its text line on each side, within the contents.
constexpr int LINE_INSET = 2;

}  // namespace

MaskedField::MaskedField(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &MaskedField::fit_to_mask);
}

QSize MaskedField::sizeHint() const {
    return QLineEdit::sizeHint() - QSize(textMargins().right(), 0);
}

QSize MaskedField::minimumSizeHint() const {
    return QLineEdit::minimumSizeHint() - QSize(textMargins().right(), 0);
}

void MaskedField::fit_to_mask() {
    int spare = 0;
    const QString shown = displayText();
    if (echoMode() == QLineEdit::Password && !shown.isEmpty()) {
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        const int visible = contents.width() - 2 * LINE_INSET;
        // The glyphs may be a fraction of a pixel wide: where each starts is read from the
        // whole row of them.
        const double end = QFontMetricsF(font()).horizontalAdvance(shown);
        const double glyph = end / static_cast<double>(shown.size());
        const int end_x = qRound(end);
        if (glyph > 0 && visible > glyph && end_x + 1 > visible) {
            // Scrolled to its end, the field shows the text from `start` on (as Qt 6 scrolls:
            // the tests hold it); a line narrower by `spare` starts at the next glyph instead.
            const int start = end_x - visible;
            const double next = std::ceil(start / glyph) * glyph;
            spare = std::max(0, static_cast<int>(std::floor(next)) - start);
        }
    }
    const QMargins margins = textMargins();
    if (margins.right() != spare) {
        setTextMargins(margins.left(), margins.top(), spare, margins.bottom());
    }
}

void MaskedField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    fit_to_mask();
}

void MaskedField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fit_to_mask();
    }
}

}  // namespace kiv::ui
