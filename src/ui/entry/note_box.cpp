#include "ui/entry/note_box.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "ui/style/style_text_box.h"

namespace kiv::ui {

NoteBox::NoteBox(QWidget* parent) : QPlainTextEdit(parent) {
    style_text_box(this);
    ensurePolished();
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::textChanged, this, &NoteBox::autosize);
    autosize();
}

namespace {

// The document's characters with its paragraph breaks as LF; nothing else is changed.
QString as_typed(QString raw) {
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

}  // namespace

QString NoteBox::text() const {
    const QString raw = document()->toRawText();
    return raw == given_raw_ ? given_ : as_typed(raw);
}

void NoteBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        insertPlainText(QStringLiteral("\t"));
        event->accept();
        return;
    }
    const bool is_return = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (is_return && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & Qt::KeypadModifier,
                        event->text(), event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool NoteBox::canInsertFromMimeData(const QMimeData* source) const {
    return source != nullptr && source->hasText();
}

void NoteBox::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) return;
    insertPlainText(source->text());
}

QMimeData* NoteBox::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(as_typed(textCursor().selectedText()));
    return data;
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
