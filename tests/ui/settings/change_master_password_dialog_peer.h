#pragma once

// The password change dialog's private steps that the tests call directly (the dialog befriends
// this peer).

#include "ui/settings/change_master_password_dialog.h"

namespace kiv::test {

struct ChangeMasterPasswordDialogPeer {
    static void _submit(ui::ChangeMasterPasswordDialog& self) { self._submit(); }
};

}  // namespace kiv::test
