#pragma once

// A top-level window's display affinity: kept out of screen captures (WDA_EXCLUDEFROMCAPTURE;
// where the system is older than Windows 10 2004 and refuses it, WDA_MONITOR, under which
// captures show the window black), or shown to captures again (WDA_NONE).

#include <windows.h>

namespace kiv::ui {

// False when the system refused (GetLastError() tells why).
bool set_excluded_from_capture(HWND window, bool excluded);

// While it lives, every top-level window of this process that the system draws itself (the
// system's file dialog, which Qt shows without a window of its own) takes its owner's display
// affinity as it is shown.
class OwnerAffinityFollower {
public:
    OwnerAffinityFollower();
    ~OwnerAffinityFollower();
    OwnerAffinityFollower(const OwnerAffinityFollower&) = delete;
    OwnerAffinityFollower& operator=(const OwnerAffinityFollower&) = delete;

private:
    HWINEVENTHOOK hook_ = nullptr;
};

}  // namespace kiv::ui
