#pragma once

// A top-level window's display affinity: kept out of screen captures (WDA_EXCLUDEFROMCAPTURE;
// where the system is older than Windows 10 2004 and refuses it, WDA_MONITOR, under which
// captures show the window black), or shown to captures again (WDA_NONE).

#include <windows.h>

namespace kiv::ui {

// False when the system refused (GetLastError() tells why).
bool set_excluded_from_capture(HWND window, bool excluded);

}  // namespace kiv::ui
