#include "ui/widgets/combo_width.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace kiv::ui {
namespace {

// The shown item is drawn one pixel inside the edit field on each side.
constexpr int LABEL_INSET = 1;

int text_room(const QComboBox* combo, QSize size) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.rect = QRect(QPoint(0, 0), size);
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    return field.width() - 2 * LABEL_INSET;
}

}  // namespace

int combo_text_room(const QComboBox* combo) {
    return text_room(combo, combo->size());
}

void fit_combo_to_items(QComboBox* combo) {
    const QFontMetrics fm(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    QSize size = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                  QSize(widest, fm.height()), combo);
    // A style may give the text less room than the contents it was asked to hold.
    size.rwidth() += std::max(0, widest - text_room(combo, size));
    combo->setMinimumWidth(std::max(combo->minimumWidth(), size.width()));
}

}  // namespace kiv::ui
