#include "ui/common/windows/display_affinity.h"

namespace kiv::ui {
namespace {

// Called from the message loop after a window of this process was shown.
void CALLBACK take_owner_affinity(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD,
                                  DWORD) {
    if (window == nullptr || object != OBJID_WINDOW || child != CHILDID_SELF) return;
    // Controls inside a window go with it.
    if (GetAncestor(window, GA_ROOT) != window) return;
    const HWND owner = GetWindow(window, GW_OWNER);
    DWORD wanted = WDA_NONE;
    if (owner == nullptr || GetWindowDisplayAffinity(owner, &wanted) == FALSE) return;
    DWORD current = WDA_NONE;
    if (GetWindowDisplayAffinity(window, &current) != FALSE && current == wanted) return;
    SetWindowDisplayAffinity(window, wanted);
}

}  // namespace

bool set_excluded_from_capture(HWND window, bool excluded) {
    if (!excluded) return SetWindowDisplayAffinity(window, WDA_NONE) != FALSE;
    if (SetWindowDisplayAffinity(window, WDA_EXCLUDEFROMCAPTURE) != FALSE) return true;
    // Before Windows 10 2004 only the monitor affinity exists: captures show the window black.
    return SetWindowDisplayAffinity(window, WDA_MONITOR) != FALSE;
}

OwnerAffinityFollower::OwnerAffinityFollower()
    : hook_(SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, nullptr, take_owner_affinity,
                            GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT)) {}

OwnerAffinityFollower::~OwnerAffinityFollower() {
    if (hook_ != nullptr) UnhookWinEvent(hook_);
}

}  // namespace kiv::ui
