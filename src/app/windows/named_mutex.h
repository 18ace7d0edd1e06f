#pragma once

// The Windows single-instance lock underneath acquire_single_instance_lock(): a named kernel mutex
// that exists exactly as long as some process holds a handle to it. Plain Win32, no Qt.

#include <string>

namespace kiv::app::windows {

// The global kernel-object namespace (one backslash after "Global"), shared by every session of
// the machine. The lock's name is this, "_" and the user's SID, so each Windows account has a
// lock of its own while an elevated copy of the same account finds the one the account holds.
inline constexpr const wchar_t* SINGLE_INSTANCE_MUTEX_BASE_NAME =
    L"Global\\KIV_PasswordManager_SingleInstance";

// "Global\KIV_PasswordManager_SingleInstance_<SID>" for the user this process runs as, or an
// empty text when the SID cannot be read.
std::wstring single_instance_mutex_name();

enum class NamedMutexOutcome {
    created,         // this call made the mutex: no other process holds the name
    already_exists,  // GetLastError() was ERROR_ALREADY_EXISTS: someone else holds the name
    access_denied,   // the mutex exists but may not be opened (an elevated copy, another user)
    failed,          // CreateMutexW failed otherwise (e.g. another kind of object holds the name)
};

// CreateMutexW with no security attributes, not initially owned, and `name`. A handle it returns
// is kept open for the life of the process (never closed), so the name lives as long as we do.
NamedMutexOutcome create_named_mutex(const wchar_t* name) noexcept;

}  // namespace kiv::app::windows
