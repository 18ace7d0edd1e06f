/*
 * Shows one message at a time, reports it to screen readers and holds a minimum height. A new text
 * is set first, then its change of name is reported, then the alert is raised, so a reader that
 * asks finds the new message. The size methods each take the larger of the wrapped text's height
 * and the reserved one.
 */
#include "ui/widgets/status_line.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QFontMetrics>
#include <algorithm>

#include "ui/style/fonts.h"
#include "ui/widgets/accessibility_notice.h"

namespace kiv::ui {

StatusLine::StatusLine(QWidget* parent, int wrap_width, Qt::Alignment align, const char* colour,
                       const QString& what)
    : WrapLabel(QString(), wrap_width, parent) {
    setFont(ui::font(FONT_S));
    setAlignment(align | Qt::AlignVCenter);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                      .arg(QString::fromLatin1(colour)));
    // No accessible name of its own: a label's accessible name is then its text.
    setAccessibleDescription(what);
}

void StatusLine::set_message(const QString& text, bool announce_it) {
    // The same text again leaves the name as it was, so only the alert below is repeated.
    if (text != this->text()) {
        setText(text);
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        notify_accessibility(changed);
    }
    if (announce_it) announce();
}

void StatusLine::announce() {
    if (text().isEmpty()) return;
    // Spoken even while the focus is elsewhere (in the field that was checked), and again when
    // the same check fails again.
    QAccessibleEvent alert(this, QAccessible::Alert);
    notify_accessibility(alert);
}

void StatusLine::reserve_lines(int lines) {
    // Zero or a negative count still reserves one line.
    reserved_lines_ = std::max(1, lines);
    updateGeometry();
}

int StatusLine::reserved_height() const {
    const QMargins m = contentsMargins();
    // With 2 lines, a line spacing of 16 px and no margins this gives 32.
    return reserved_lines_ * QFontMetrics(font()).lineSpacing() + m.top() + m.bottom() +
           2 * margin();
}

QSize StatusLine::sizeHint() const {
    QSize size = WrapLabel::sizeHint();
    size.setHeight(std::max(size.height(), reserved_height()));
    return size;
}

QSize StatusLine::minimumSizeHint() const {
    QSize size = WrapLabel::minimumSizeHint();
    size.setHeight(std::max(size.height(), reserved_height()));
    return size;
}

// Layouts that go by height for width do not rely on the hint's height, so the floor is applied
// here too.
int StatusLine::heightForWidth(int width) const {
    return std::max(WrapLabel::heightForWidth(width), reserved_height());
}

}  // namespace kiv::ui
