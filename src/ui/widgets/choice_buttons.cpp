/*
 * Makes one button per option and keeps the single choice as an index, chosen_. A click takes the
 * same way as a call from code: set_chosen checks the index, restyles all the buttons and signals
 * a real change.
 */
#include "ui/widgets/choice_buttons.h"

#include <QVBoxLayout>

#include "ui/style/fonts.h"
#include "ui/style/palette.h"
#include "ui/widgets/return_press.h"

namespace kiv::ui {

ChoiceButtons::ChoiceButtons(const QStringList& options, int chosen, QWidget* parent)
    : QWidget(parent), chosen_(chosen) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(4);
    for (int i = 0; i < options.size(); ++i) {
        auto* b = new QPushButton(options.at(i), this);
        b->setFont(ui::font(FONT_B));
        b->setFlat(true);
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        press_on_return(b);
        connect(b, &QPushButton::clicked, this, [this, i] { set_chosen(i); });
        column->addWidget(b);
        buttons_.push_back(b);
    }
    // The starting index is not checked: a value outside the options, such as -1, leaves every
    // button in the unchosen style.
    _repaint();
}

// With three options, -1 and 3 are ignored. Choosing the current option again repaints but emits
// nothing, so a listener may call back with the same index without starting a loop.
void ChoiceButtons::set_chosen(int index) {
    if (index < 0 || index >= count()) return;
    const bool changed = index != chosen_;
    chosen_ = index;
    _repaint();
    if (changed) emit chosen_changed(index);
}

void ChoiceButtons::_repaint() {
    const QString base = QStringLiteral(
        "QPushButton { background-color: %1; color: %2; border: none; text-align: left;"
        " padding: 6px 10px; }"
        "QPushButton:pressed { background-color: %3; color: %4; }");
    for (int i = 0; i < count(); ++i) {
        const bool is_chosen = i == chosen_;
        buttons_[static_cast<std::size_t>(i)]->setStyleSheet(
            is_chosen ? base.arg(QString::fromLatin1(ACCENT), QString::fromLatin1(BTN_FG),
                                 QString::fromLatin1(ACCENT), QString::fromLatin1(BTN_FG))
                      : base.arg(QString::fromLatin1(SIDE_BG), QString::fromLatin1(FG),
                                 QString::fromLatin1(SEL_BG), QString::fromLatin1(FG)));
        // Colour alone says nothing to a screen reader, so the choice is also given as the
        // description and cleared on the others.
        buttons_[static_cast<std::size_t>(i)]->setAccessibleDescription(
            is_chosen ? QStringLiteral("選択中") : QString());
    }
}

}  // namespace kiv::ui
