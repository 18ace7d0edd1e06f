// The display affinity on a window of the system: kept out of captures, then shown to them again;
// and the program's guard, which needs Qt's own Windows platform, claims nothing on another one.

#include <gtest/gtest.h>

#include "ui/common/capture_guard.h"
#include "ui/common/windows/display_affinity.h"
#include "ui/unlock/unlock_test_helpers.h"

namespace kiv::ui {
namespace {

bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A plain top-level window of the system (owned by `owner` when given), shown for the test's
// length.
class ShownSystemWindow {
public:
    explicit ShownSystemWindow(HWND owner = nullptr) {
        handle = CreateWindowExW(0, L"STATIC", L"kiv capture test", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                 100, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (handle != nullptr) ShowWindow(handle, SW_SHOWNORMAL);
    }
    ~ShownSystemWindow() {
        if (handle != nullptr) DestroyWindow(handle);
    }
    ShownSystemWindow(const ShownSystemWindow&) = delete;
    ShownSystemWindow& operator=(const ShownSystemWindow&) = delete;

    HWND handle = nullptr;
};

// What Wine, which runs these tests, cannot do: a window without a display, or any affinity.
constexpr const char* WINE_HAS_NO_WINDOW =
    "Wine without a display (the ui tests run with none) creates no top-level window";
constexpr const char* WINE_HAS_NO_AFFINITY =
    "Wine does not implement SetWindowDisplayAffinity (it refuses every affinity)";

void pump_messages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

DWORD affinity_of(HWND window) {
    DWORD affinity = 0xFFFFFFFF;
    EXPECT_NE(GetWindowDisplayAffinity(window, &affinity), FALSE) << GetLastError();
    return affinity;
}

TEST(DisplayAffinityWindows, AShownWindowIsKeptOutOfCapturesThenShownAgain) {
    ShownSystemWindow window;
    if (window.handle == nullptr && running_under_wine()) GTEST_SKIP() << WINE_HAS_NO_WINDOW;
    ASSERT_NE(window.handle, nullptr) << GetLastError();
    ASSERT_EQ(affinity_of(window.handle), static_cast<DWORD>(WDA_NONE));

    const bool excluded = set_excluded_from_capture(window.handle, true);
    if (!excluded && running_under_wine()) {
        // Wine 8 answers FALSE to every affinity (and reads WDA_NONE back): the refusal is
        // reported, which is all a program can see.
        EXPECT_EQ(affinity_of(window.handle), static_cast<DWORD>(WDA_NONE));
        GTEST_SKIP() << WINE_HAS_NO_AFFINITY << ", error " << GetLastError();
    }
    ASSERT_TRUE(excluded) << GetLastError();
    const DWORD hidden = affinity_of(window.handle);
    // WDA_MONITOR where the system is older than Windows 10 2004.
    EXPECT_TRUE(hidden == WDA_EXCLUDEFROMCAPTURE || hidden == WDA_MONITOR) << hidden;

    ASSERT_TRUE(set_excluded_from_capture(window.handle, false)) << GetLastError();
    EXPECT_EQ(affinity_of(window.handle), static_cast<DWORD>(WDA_NONE));
}

TEST(DisplayAffinityWindows, AWindowTheSystemDrawsTakesItsOwnersAffinityAsItIsShown) {
    const OwnerAffinityFollower follower;
    ShownSystemWindow owner;
    if (owner.handle == nullptr && running_under_wine()) GTEST_SKIP() << WINE_HAS_NO_WINDOW;
    ASSERT_NE(owner.handle, nullptr) << GetLastError();
    if (!set_excluded_from_capture(owner.handle, true) && running_under_wine())
        GTEST_SKIP() << WINE_HAS_NO_AFFINITY;
    const DWORD hidden = affinity_of(owner.handle);
    ASSERT_NE(hidden, static_cast<DWORD>(WDA_NONE));

    ShownSystemWindow owned(owner.handle);
    ASSERT_NE(owned.handle, nullptr) << GetLastError();
    pump_messages();
    EXPECT_EQ(affinity_of(owned.handle), hidden);

    ShownSystemWindow unowned;
    pump_messages();
    EXPECT_EQ(affinity_of(unowned.handle), static_cast<DWORD>(WDA_NONE));
}

TEST(DisplayAffinityWindows, TheGuardClaimsNothingOnAnotherQtPlatform) {
    test::ensure_gui_app();  // the offscreen platform of the tests
    EXPECT_FALSE(make_platform_capture_guard()->can_hide());
}

}  // namespace
}  // namespace kiv::ui
