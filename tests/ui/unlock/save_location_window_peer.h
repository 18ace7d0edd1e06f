#pragma once

// The save location window's private steps that the tests call directly (the window befriends this
// peer).

#include "ui/unlock/save_location_window.h"

namespace kiv::test {

struct SaveLocationWindowPeer {
    static void _browse(ui::SaveLocationWindow& self) { self._browse(); }
    static void _accept(ui::SaveLocationWindow& self) { self._accept(); }
};

}  // namespace kiv::test
