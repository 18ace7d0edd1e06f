#pragma once

// The choice settings dialog's private steps that the tests call directly (the dialog befriends
// this peer).

#include "ui/settings/choice_settings_dialog.h"

namespace kiv::test {

struct ChoiceSettingsDialogPeer {
    static void _select(ui::ChoiceSettingsDialog& self, int value) { self._select(value); }
    static void _save(ui::ChoiceSettingsDialog& self) { self._save(); }
};

}  // namespace kiv::test
