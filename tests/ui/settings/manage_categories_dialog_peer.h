#pragma once

// The category editor's private members that the tests call directly (the dialog befriends this
// peer).

#include "ui/settings/manage_categories_dialog.h"

namespace kiv::test {

struct ManageCategoriesDialogPeer {
    static const std::vector<std::string>& _keys_order(const ui::ManageCategoriesDialog& self) {
        return self._keys_order();
    }
    static void _add(ui::ManageCategoriesDialog& self) { self._add(); }
};

}  // namespace kiv::test
