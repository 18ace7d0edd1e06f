#pragma once

// The recovery window's private steps that the tests call directly (the window befriends this
// peer).

#include "ui/unlock/recovery_window.h"

namespace kiv::test {

struct RecoveryWindowPeer {
    static void _try_code(ui::RecoveryWindow& self) { self._try_code(); }
    static void _apply_new_password(ui::RecoveryWindow& self) { self._apply_new_password(); }
    static void _do_reset(ui::RecoveryWindow& self) { self._do_reset(); }
    static void _show_new_password_step(ui::RecoveryWindow& self) {
        self._show_new_password_step();
    }
    static void _show_reset_step(ui::RecoveryWindow& self) { self._show_reset_step(); }
};

}  // namespace kiv::test
