#pragma once

// The PIN settings dialog's private steps that the tests call directly (the dialog befriends this
// peer).

#include "ui/settings/pin_settings_dialog.h"

namespace kiv::test {

struct PinSettingsDialogPeer {
    static void _build(ui::PinSettingsDialog& self) { self._build(); }
    static void _enable(ui::PinSettingsDialog& self) { self._enable(); }
};

}  // namespace kiv::test
