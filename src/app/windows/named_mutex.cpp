#include "app/windows/named_mutex.h"

#include <windows.h>

#include "vault/files/windows/current_user.h"

namespace kiv::app::windows {

std::wstring single_instance_mutex_name() {
    const std::wstring sid = files::windows::current_user_sid();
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
