#include "app/windows/named_mutex.h"

// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <vector>

namespace kiv::app::windows {

std::wstring current_user_sid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::wstring sid_text;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0) {
        // DWORD-aligned storage for the TOKEN_USER structure and the SID that follows it.
        std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
        if (::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
            wchar_t* text = nullptr;
            if (::ConvertSidToStringSidW(user->User.Sid, &text) && text) {
                sid_text = text;
                ::LocalFree(text);
            }
        }
    }
    ::CloseHandle(token);
    return sid_text;
}

std::wstring single_instance_mutex_name() {
    const std::wstring sid = current_user_sid();
    if (sid.empty()) return {};
    return std::wstring(SINGLE_INSTANCE_MUTEX_BASE_NAME) + L"_" + sid;
}

NamedMutexOutcome create_named_mutex(const wchar_t* name) noexcept {
    HANDLE handle = ::CreateMutexW(nullptr, FALSE, name);
    // Read at once: nothing may run between the call and this read.
    const DWORD last_error = ::GetLastError();
    if (!handle) {
        // The name is taken by a mutex whose security does not let us open it: a copy running
        // elevated, or under another account. It still runs on this name.
        return last_error == ERROR_ACCESS_DENIED ? NamedMutexOutcome::access_denied
                                                 : NamedMutexOutcome::failed;
    }
    // The handle is deliberately never closed: the kernel drops it when the process ends.
    return last_error == ERROR_ALREADY_EXISTS ? NamedMutexOutcome::already_exists
                                              : NamedMutexOutcome::created;
}

}  // namespace kiv::app::windows
