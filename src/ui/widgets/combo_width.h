#pragma once

// Drop-down lists wide enough for their items.

#include <QComboBox>

namespace kiv::ui {

// The room the closed list gives its shown item's text, in px, at the list's present size.
int combo_text_room(const QComboBox* combo);

// Makes `combo` at least as wide as its widest item needs, measured by the text's advance: Qt's
// own size hint measures the ink only, which cuts off the room a closing full-width bracket
// ("）") keeps on its right and, in some fonts, the bracket itself.
void fit_combo_to_items(QComboBox* combo);

}  // namespace kiv::ui
