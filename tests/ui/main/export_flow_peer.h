#pragma once

// The export flow's private steps that the tests call directly (the flow befriends this peer).

#include "ui/main/export_flow.h"

namespace kiv::test {

struct ExportFlowPeer {
    static std::optional<std::string> _ask_export_format(ui::ExportFlow& self) {
        return self._ask_export_format();
    }
    static void _export_plain(ui::ExportFlow& self) { self._export_plain(); }
};

}  // namespace kiv::test
