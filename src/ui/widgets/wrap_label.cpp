#include "ui/widgets/wrap_label.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace kiv::ui {
namespace {

bool is_no_break_space(QChar c) {
    return c == QChar::Nbsp || c == QChar(0x2007) || c == QChar(0x202F);
}

bool is_japanese_letter(QChar c) {
    const QChar::Script script = c.script();
    return script == QChar::Script_Han || script == QChar::Script_Hiragana ||
           script == QChar::Script_Katakana;
}

// Japanese has no spaces between words: a line may end after these marks, or at a space...
bool breaks_after(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (is_no_break_space(c) || is_count_space(text, i)) return false;
    return c.isSpace() || QStringView(u"、。，．！？」』）〕】〉》：；").contains(c);
}
// ...or before these.
bool breaks_before(QChar c) {
    return QStringView(u"（「『〔【〈《").contains(c);
}

// The paragraph cut where a line may break; each piece keeps its trailing space or mark.
QStringList phrases_of(const QString& paragraph) {
    QStringList out;
    QString current;
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
        const QChar c = paragraph.at(i);
        if (!current.isEmpty() && breaks_before(c)) {
            out << current;
            current.clear();
        }
        current += c;
        if (breaks_after(paragraph, i)) {
            out << current;
            current.clear();
        }
    }
    if (!current.isEmpty()) out << current;
    return out;
}

// A piece wider than a line, broken wherever it must be (a number still keeps its counter).
QStringList break_anywhere(const QString& text, const QFont& f, int width) {
    QStringList out;
    QTextLayout layout(keep_counts_whole(text), f);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        out << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}

// Paths break after their separators, "\" as "/" on every system, so that a Windows path does
// not lose its drive to a line of its own.
bool is_path_separator(QChar c) {
    return c == u'/' || c == u'\\';
}

// A piece wider than a line: as many of its parts up to a path separator as fit on each line; a
// part wider than a line is broken wherever it must be.
QStringList break_inside(const QString& text, const QFont& f, int width) {
    QStringList parts;
    QString part;
    for (const QChar c : text) {
        part += c;
        if (is_path_separator(c)) {
            parts << part;
            part.clear();
        }
    }
    if (!part.isEmpty()) parts << part;
    const QFontMetricsF fm(f);
    QStringList out;
    QString line;
    for (const QString& p : parts) {
        if (fm.horizontalAdvance(line + p) <= width) {
            line += p;
            continue;
        }
        if (!line.isEmpty()) out << line;
        QStringList pieces =
            fm.horizontalAdvance(p) <= width ? QStringList{p} : break_anywhere(p, f, width);
        line = pieces.takeLast();
        out << pieces;
    }
    out << line;
    return out;
}

QStringList wrap_paragraph(const QString& paragraph, const QFont& f, int width) {
    const QFontMetricsF fm(f);
    const auto fits = [&](const QString& s) { return fm.horizontalAdvance(s.trimmed()) <= width; };
    QStringList lines;
    QString line;
    for (const QString& phrase : phrases_of(paragraph)) {
        if (fits(line + phrase)) {
            line += phrase;
            continue;
        }
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
        line.clear();
        if (fits(phrase)) {
            line = phrase;
            continue;
        }
        QStringList pieces = break_inside(phrase, f, width);
        line = pieces.takeLast();
        for (const QString& piece : pieces)
            lines << piece.trimmed();
    }
    if (!line.trimmed().isEmpty() || lines.isEmpty()) lines << line.trimmed();
    return lines;
}

// The height of `shown` as painted: a line spacing of `f` per line, or more where another font
// draws some of the glyphs with taller lines (a face without Japanese, as under Wine).
int painted_height(const QString& shown, const QFont& f) {
    const QFontMetrics fm(f);
    const int lines = static_cast<int>(shown.count(QLatin1Char('\n'))) + 1;
    constexpr int UNBOUNDED = 1 << 20;
    const QRect painted =
        fm.boundingRect(QRect(0, 0, UNBOUNDED, UNBOUNDED), Qt::AlignLeft | Qt::AlignTop, shown);
    return std::max(lines * fm.lineSpacing(), painted.height());
}

}  // namespace

bool is_count_space(const QString& text, qsizetype i) {
    if (i <= 0 || i + 1 >= text.size() || text.at(i) != QLatin1Char(' ')) return false;
    return text.at(i - 1).isDigit() && is_japanese_letter(text.at(i + 1));
}

QString keep_counts_whole(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (is_count_space(text, i)) out[i] = QChar::Nbsp;
    }
    return out;
}

WrapLabel::WrapLabel(const QString& text, int wrap_width, QWidget* parent)
    : QLabel(text, parent), wrap_width_(wrap_width) {
    setTextFormat(Qt::PlainText);
    // The breaks are this label's own (paintEvent); QLabel's wrapping would cut words.
    setWordWrap(false);
    if (wrap_width_ == FIT_WIDTH) {
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
}

int WrapLabel::line_width() const {
    if (wrap_width_ != FIT_WIDTH) return std::max(0, wrap_width_);
    return std::max(1, contentsRect().width() - 2 * margin());
}

QString WrapLabel::shown_text() const {
    const int width = line_width();
    return width > 0 ? wrap_text(text(), font(), width) : text();
}

QSize WrapLabel::sizeHint() const {
    const QFontMetrics fm(font());
    // Laid out by the width it is given: its natural width is the text on unbroken lines.
    const QString shown = wrap_width_ > 0 ? wrap_text(text(), font(), wrap_width_) : text();
    int w = 0;
    for (const QString& line : shown.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    const int h = painted_height(shown, font());
    const QMargins m = contentsMargins();
    // One spare pixel: horizontalAdvance rounds down.
    return {w + m.left() + m.right() + 2 * margin() + 1, h + m.top() + m.bottom() + 2 * margin()};
}

QSize WrapLabel::minimumSizeHint() const {
    if (wrap_width_ == FIT_WIDTH) return {0, QFontMetrics(font()).lineSpacing()};
    return sizeHint();
}

bool WrapLabel::hasHeightForWidth() const {
    return wrap_width_ == FIT_WIDTH;
}

int WrapLabel::heightForWidth(int width) const {
    if (wrap_width_ != FIT_WIDTH) return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins();
    const int inner = std::max(1, width - m.left() - m.right() - 2 * margin());
    return painted_height(wrap_text(text(), font(), inner), font()) + m.top() + m.bottom() +
           2 * margin();
}

void WrapLabel::paintEvent(QPaintEvent* event) {
    if (line_width() <= 0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QRect area = contentsRect();
    area.adjust(margin(), margin(), -margin(), -margin());
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()),
                          option.palette, isEnabled(), shown_text(), foregroundRole());
}

QString wrap_text(const QString& text, const QFont& f, int width) {
    if (width <= 0) return text;
    QStringList out;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            out << QString();
            continue;
        }
        out << wrap_paragraph(paragraph, f, width);
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace kiv::ui
