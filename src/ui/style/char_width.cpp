#include "ui/style/char_width.h"

#include <QFontMetricsF>
#include <cmath>

namespace kiv::ui {

qreal char_width(const QFont& f) {
    return QFontMetricsF(f).horizontalAdvance(QChar(u'0'));
}

int chars_width(const QFont& f, int n) {
    return static_cast<int>(std::ceil(n * char_width(f)));
}

int chars_width(const QWidget* w, int n) {
    return chars_width(w->font(), n);
}

}  // namespace kiv::ui
