#pragma once

// The Windows account this process runs as. Plain Win32, no Qt.

#include <string>

namespace kiv::files::windows {

// The SID of the account this process runs as, in its text form ("S-1-5-21-..."); empty on any
// failure, the reason in GetLastError().
std::wstring current_user_sid();

}  // namespace kiv::files::windows
