// Crash reports on Windows: after disable_core_dumps() no error box holds a crashed process
// open, and Windows Error Reporting does not report this program at all.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/core_dumps.h"

namespace kiv::app {
namespace {

// The name of this test program's file, as the exclusion list of error reporting holds it.
std::wstring program_name() {
    std::wstring exe(32768, L'\0');
    exe.resize(::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
    return exe.substr(exe.find_last_of(L'\\') + 1);
}

// Takes the program off the user's exclusion list; true when it was on it (the call fails for
// a program that was never added).
bool remove_exclusion(const std::wstring& name) {
    using Remove = HRESULT(WINAPI*)(PCWSTR, BOOL);
    const HMODULE wer = ::LoadLibraryExW(L"wer.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!wer) return false;
    const auto remove = reinterpret_cast<Remove>(
        reinterpret_cast<void*>(::GetProcAddress(wer, "WerRemoveExcludedApplication")));
    return remove && SUCCEEDED(remove(name.c_str(), FALSE));
}

TEST(CoreDumps, NoErrorBoxAndNoReportOfThisProgram) {
    const std::wstring name = program_name();
    remove_exclusion(name);
    ASSERT_FALSE(remove_exclusion(name)) << "the test program is still excluded";
    // GoogleTest sets the error mode of its own: start from one flag that must stay.
    const UINT test_mode = ::GetErrorMode();
    ::SetErrorMode(SEM_NOOPENFILEERRORBOX);

    EXPECT_TRUE(disable_core_dumps());

    const UINT mode = ::GetErrorMode();
    ::SetErrorMode(test_mode);
    EXPECT_EQ(mode & SEM_FAILCRITICALERRORS, static_cast<UINT>(SEM_FAILCRITICALERRORS));
    EXPECT_EQ(mode & SEM_NOGPFAULTERRORBOX, static_cast<UINT>(SEM_NOGPFAULTERRORBOX));
    EXPECT_EQ(mode & SEM_NOOPENFILEERRORBOX, static_cast<UINT>(SEM_NOOPENFILEERRORBOX));
    // Excluded for this user; the removal also leaves the user's list as it was.
    EXPECT_TRUE(remove_exclusion(name));
}

}  // namespace
}  // namespace kiv::app
