#pragma once

// The login window's private steps that the tests call directly (the window befriends this peer).

#include "ui/unlock/login_window.h"

namespace kiv::test {

struct LoginWindowPeer {
    static void _submit(ui::LoginWindow& self) { self._submit(); }
};

}  // namespace kiv::test
