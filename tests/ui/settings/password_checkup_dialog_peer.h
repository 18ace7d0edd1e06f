#pragma once

// The check-up dialog's private steps that the tests and the benchmark call directly (the dialog
// befriends this peer).

#include "ui/settings/password_checkup_dialog.h"

namespace kiv::test {

struct PasswordCheckupDialogPeer {
    static void _run(ui::PasswordCheckupDialog& self) { self._run(); }
    static void _open_entry(ui::PasswordCheckupDialog& self, const QModelIndex& row) {
        self._open_entry(row);
    }
};

}  // namespace kiv::test
