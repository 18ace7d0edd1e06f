#pragma once

// The restore dialog's private steps that the tests call directly (the dialog befriends this peer).

#include "ui/settings/restore_backup_dialog.h"

namespace kiv::test {

struct RestoreBackupDialogPeer {
    static void _restore(ui::RestoreBackupDialog& self) { self._restore(); }
};

}  // namespace kiv::test
