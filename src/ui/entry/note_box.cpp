#include "ui/entry/note_box.h"

#include <QFontMetrics>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "ui/style/style_text_box.h"

namespace kiv::ui {

NoteBox::NoteBox(QWidget* parent) : QPlainTextEdit(parent) {
    style_text_box(this);
    ensurePolished();
    setTabChangesFocus(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::textChanged, this, &NoteBox::autosize);
    autosize();
}

QString NoteBox::text() const {
    return document()->toRawText() == given_raw_ ? given_ : toPlainText();
}

void NoteBox::set_text(const QString& value) {
    setPlainText(value);
    given_ = value;
    given_raw_ = document()->toRawText();
    autosize();
}

int NoteBox::logical_lines() const {
    return std::max(1, document()->blockCount());
}

int NoteBox::height_for_rows(int rows) const {
    const QFontMetrics fm(font());
    const int margin = static_cast<int>(std::ceil(document()->documentMargin()));
    // The ring the style sheet draws, however the style reports it, plus one spare pixel per
    // side so that the last row never calls up the scroll bar.
    const QMargins cm = contentsMargins();
    const int ring = std::max(cm.top() + cm.bottom(), 2 * std::max(frameWidth(), 1));
    return rows * fm.lineSpacing() + 2 * margin + ring + 2;
}

void NoteBox::autosize() {
    // The document's "modified" flag is not used for change notification here; keep it clear
    // so that a caller relying on it sees only its own edits.
    document()->setModified(false);
    const int wanted = std::clamp(logical_lines(), MIN_ROWS, MAX_ROWS);
    if (wanted == rows_) return;
    rows_ = wanted;
    setFixedHeight(height_for_rows(rows_));
}

}  // namespace kiv::ui
