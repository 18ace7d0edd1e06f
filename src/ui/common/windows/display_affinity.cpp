#include "ui/common/windows/display_affinity.h"

namespace kiv::ui {
namespace {

#ifndef WDA_EXCLUDEFROMCAPTURE
constexpr DWORD WDA_EXCLUDEFROMCAPTURE = 0x00000011;
#endif

}  // namespace

bool set_excluded_from_capture(HWND window, bool excluded) {
    if (!excluded) return SetWindowDisplayAffinity(window, WDA_NONE) != FALSE;
    if (SetWindowDisplayAffinity(window, WDA_EXCLUDEFROMCAPTURE) != FALSE) return true;
    // Before Windows 10 2004 only the monitor affinity exists: captures show the window black.
    return SetWindowDisplayAffinity(window, WDA_MONITOR) != FALSE;
}

}  // namespace kiv::ui
