#pragma once

// The recovery code dialog's private steps that the tests call directly (the dialog befriends this
// peer).

#include "ui/unlock/recovery_code_dialog.h"

namespace kiv::test {

struct RecoveryCodeDialogPeer {
    static void _copy(ui::RecoveryCodeDialog& self) { self._copy(); }
    static void _continue(ui::RecoveryCodeDialog& self) { self._continue(); }
};

}  // namespace kiv::test
