// Keeping the process's memory out of crash reports on Windows: no error boxes that hold a
// crashed process open, no heap in the reports Windows Error Reporting makes, and this program
// excluded from reporting for the user (no administrator needed). wer.dll is loaded at run time:
// a system without it still runs the program.

#include "app/core_dumps.h"

#include <windows.h>

#include <string>

namespace kiv::app {
namespace {

// werapi.h: leave the heap out of the reports of this process.
constexpr DWORD WER_FAULT_REPORTING_FLAG_NOHEAP_VALUE = 1;

using WerSetFlagsFunction = HRESULT(WINAPI*)(DWORD flags);
using WerAddExcludedApplicationFunction = HRESULT(WINAPI*)(PCWSTR exe_name, BOOL all_users);

template <typename F>
F function_of(HMODULE module, const char* name) {
    if (!module) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

bool exclude_from_reporting(WerAddExcludedApplicationFunction exclude) {
    if (!exclude) return false;
    std::wstring exe(32768, L'\0');  // the longest path Windows has
    const DWORD got = ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (got == 0 || got >= exe.size()) return false;
    exe.resize(got);
    // The list holds names of program files ("kiv-password-manager.exe"), not paths.
    const std::wstring name = exe.substr(exe.find_last_of(L"\\/") + 1);
    return SUCCEEDED(exclude(name.c_str(), FALSE));
}

}  // namespace

bool disable_core_dumps() {
    const UINT wanted = SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX;
    ::SetErrorMode(::GetErrorMode() | wanted);
    const bool no_boxes = (::GetErrorMode() & wanted) == wanted;

    // WerSetFlags lives in kernel32; WerAddExcludedApplication in wer.dll.
    const auto set_flags =
        function_of<WerSetFlagsFunction>(::GetModuleHandleW(L"kernel32.dll"), "WerSetFlags");
    const bool no_heap = set_flags && SUCCEEDED(set_flags(WER_FAULT_REPORTING_FLAG_NOHEAP_VALUE));
    const HMODULE wer = ::LoadLibraryExW(L"wer.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const bool excluded = exclude_from_reporting(
        function_of<WerAddExcludedApplicationFunction>(wer, "WerAddExcludedApplication"));
    // wer.dll stays loaded: it is small, and Windows uses it again when the process crashes.
    return no_boxes && no_heap && excluded;
}

}  // namespace kiv::app
