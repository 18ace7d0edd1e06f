/*
 * Makes the plain building blocks of a window and leaves placing them to the caller. Strips and
 * separators are empty widgets of fixed height that show only the fill set_background gives them,
 * while labels take their colour from a style sheet.
 */
#include "ui/widgets/decorations.h"

#include <QPalette>

#include "ui/style/tick_box_style.h"

namespace kiv::ui {

void set_background(QWidget* w, const char* colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(QString::fromLatin1(colour)));
    pal.setColor(QPalette::WindowText, QColor(QString::fromLatin1(FG)));
    w->setPalette(pal);
    // A plain child widget does not paint its palette's Window colour by itself; without this,
    // strips and separators would be invisible.
    w->setAutoFillBackground(true);
}

QWidget* make_accent_strip(QWidget* parent, int height, const char* colour) {
    auto* strip = new QWidget(parent);
    strip->setFixedHeight(height);
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    set_background(strip, colour);
    return strip;
}

WrapLabel* make_label(QWidget* parent, const QString& text, const FontSpec& spec,
                      const char* colour, Qt::Alignment align, int wrap_width) {
    auto* label = new WrapLabel(text, wrap_width, parent);
    label->setFont(font(spec));
    label->setAlignment(align | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                             .arg(QString::fromLatin1(colour)));
    return label;
}

WrapLabel* make_heading(QWidget* parent, const QString& text, const FontSpec& spec,
                        const char* colour) {
    return make_label(parent, text, spec, colour, Qt::AlignHCenter);
}

QWidget* make_separator(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    set_background(line, BORDER);
    return line;
}

QCheckBox* make_check_box(QWidget* parent, const QString& text, const FontSpec& spec,
                          const char* colour, int wrap_width, const char* checked_fill) {
    const QFont f = font(spec);
    // Wrapped with the same font the box gets below, so the line breaks fit the text as drawn.
    auto* box = new QCheckBox(wrap_text(text, f, wrap_width), parent);
    box->setFont(f);
    // The text as passed in, without the line breaks added by wrapping.
    box->setAccessibleName(text);
    box->setCursor(Qt::PointingHandCursor);
    QPalette pal = box->palette();
    pal.setColor(QPalette::WindowText, QColor(QString::fromLatin1(colour)));
    box->setPalette(pal);
    auto* style = new TickBoxStyle(QColor(QString::fromLatin1(checked_fill)));
    // QWidget::setStyle does not take ownership, so the box is made the parent and the style is
    // deleted along with it.
    style->setParent(box);
    box->setStyle(style);
    return box;
}

}  // namespace kiv::ui
