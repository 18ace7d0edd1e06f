/*
 * Makes push buttons whose look comes from one style sheet and whose size is worked out from the
 * text. make_btn creates the button and connects its command; the cancel button and the
 * accept/cancel row are built on it and end the dialog through reject and accept. The insets and
 * the 1 px border appear both in flat_button_sheet and in sizeHint, so the two must change
 * together.
 */
#include "ui/widgets/flat_button.h"

#include <QColor>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <algorithm>

#include "ui/style/char_width.h"
#include "ui/style/fonts.h"
#include "ui/widgets/return_press.h"

namespace kiv::ui {
namespace {

// Moves each channel from `colour` towards `with`: 0 keeps the first, 1 gives the second. Adding
// 0.5 before the cast rounds to the nearest value, so black blended with white at 0.45 gives
// 115.25, cut to 115, or #737373.
QString blend(const char* colour, const char* with, double amount) {
    const QColor a(QString::fromLatin1(colour));
    const QColor b(QString::fromLatin1(with));
    auto mix = [amount](int x, int y) { return static_cast<int>(x + (y - x) * amount + 0.5); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue())).name();
}

}  // namespace

// The border is 1 px in every state, so focusing or pressing does not shift the text. When
// disabled, the background moves 45% towards white and the text 45% towards the background.
QString flat_button_sheet(const char* bg, const char* fg, int padx, int pady) {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: 1px solid %1;"
               " border-radius: 0px; padding: %3px %4px; }"
               "QPushButton:focus { border: 1px dotted %2; }"
               "QPushButton:pressed { background-color: %5; color: %6; border-color: %5; }"
               "QPushButton:disabled { background-color: %7; color: %8; border-color: %7; }")
        .arg(QString::fromLatin1(bg), QString::fromLatin1(fg), QString::number(pady),
             QString::number(padx), QString::fromLatin1(ACCENT2), QString::fromLatin1(BTN_FG),
             blend(bg, "#ffffff", 0.45), blend(fg, bg, 0.45));
}

FlatButton::FlatButton(const QString& text, const ButtonStyle& style, QWidget* parent)
    : QPushButton(text, parent), style_(style) {
    setFont(ui::font(FONT_B));
    setFlat(true);
    setAutoDefault(false);
    setDefault(false);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(flat_button_sheet(style.bg, style.fg, style.padx, style.pady));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    press_on_return(this);
}

QSize FlatButton::sizeHint() const {
    const QFontMetrics fm(font());
    int text_w = 0;
    for (const QString& line : text().split(QLatin1Char('\n'))) {
        text_w = std::max(text_w, fm.horizontalAdvance(line));
    }
    const int lines = static_cast<int>(text().count(QLatin1Char('\n'))) + 1;
    const int w = std::max(chars_width(font(), style_.width), text_w) + 2 * style_.padx + 2;
    const int h = lines * fm.height() + 2 * style_.pady + 2;
    return {w, h};
}

QSize FlatButton::minimumSizeHint() const {
    // A layout short of room may therefore not squeeze the button below its text.
    return sizeHint();
}

AcceptCancelRow accept_cancel_row(QDialog* dialog, const QString& accept_text, int accept_width) {
    // Has no parent yet: the caller owns the row until it is added to a layout.
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    auto* accept = make_btn(
        dialog, accept_text, [dialog] { dialog->accept(); }, ButtonStyle{.width = accept_width});
    accept->setAccessibleName(accept->text());
    row->addWidget(accept);
    row->addSpacing(8);
    FlatButton* cancel = make_cancel_btn(dialog);
    row->addWidget(cancel);
    row->addStretch(1);
    return {row, accept, cancel};
}

FlatButton* make_cancel_btn(QDialog* dialog) {
    auto* cancel = make_btn(
        dialog, QStringLiteral("キャンセル"), [dialog] { dialog->reject(); },
        ButtonStyle{.bg = ACCENT2, .width = 10});
    cancel->setAccessibleName(cancel->text());
    return cancel;
}

FlatButton* make_btn(QWidget* parent, const QString& text, std::function<void()> command,
                     const ButtonStyle& style) {
    auto* b = new FlatButton(text, style, parent);
    // An empty command leaves the click unconnected, as calling an empty std::function would
    // throw.
    if (command) {
        QObject::connect(b, &QPushButton::clicked, b, [cmd = std::move(command)] { cmd(); });
    }
    return b;
}

}  // namespace kiv::ui
