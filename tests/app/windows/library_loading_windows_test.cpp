// Libraries loaded by name after restrict_library_loading() come from the system folder only: a
// DLL lying beside the program (the test programs' folder holds kiv_planted_library.dll) is not
// loaded, a system DLL still is.

#include <gtest/gtest.h>
#include <windows.h>

#include "app/library_loading.h"

namespace kiv::app {
namespace {

constexpr const wchar_t* PLANTED = L"kiv_planted_library.dll";

bool loads(const wchar_t* name) {
    const HMODULE module = ::LoadLibraryW(name);
    if (!module) return false;
    ::FreeLibrary(module);
    return true;
}

TEST(LibraryLoading, ADllBesideTheProgramIsNotLoadedByName) {
    // Windows' own search order takes the program's folder first: the planted DLL loads.
    ASSERT_TRUE(loads(PLANTED)) << "the fixture DLL is missing beside the test program";

    EXPECT_TRUE(restrict_library_loading());

    EXPECT_FALSE(loads(PLANTED));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(loads(L"version.dll"));
}

}  // namespace
}  // namespace kiv::app
