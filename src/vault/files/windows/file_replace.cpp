#include "vault/files/windows/file_replace.h"

#include <algorithm>

namespace kiv::files::windows {
namespace {

// True when another handle on `path` keeps it from being opened exclusively: some program has
// the file open right now.
bool in_use(const std::filesystem::path& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// The error of a rename that failed because a file is held open elsewhere, normalised to
// ERROR_SHARING_VIOLATION; 0 for any other failure. Windows refuses to replace an open `to` with
// "access denied", which a real refusal also gives: only an open file tells the two apart.
DWORD busy_error(DWORD error, const std::filesystem::path& to) {
    switch (error) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return ERROR_SHARING_VIOLATION;
        case ERROR_ACCESS_DENIED:
            return in_use(to) ? ERROR_SHARING_VIOLATION : 0;
        default:
            return 0;
    }
}

}  // namespace

DWORD replace_when_free(const std::filesystem::path& from, const std::filesystem::path& to,
                        const std::function<bool()>& go_on) {
    const ULONGLONG deadline = ::GetTickCount64() + REPLACE_PATIENCE_MS;
    DWORD pause_ms = 20;
    for (;;) {
        if (go_on && !go_on()) return ERROR_CANCELLED;
        if (::MoveFileExW(from.c_str(), to.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return 0;
        }
        const DWORD error = ::GetLastError();
        const DWORD busy = busy_error(error, to);
        if (busy == 0) return error;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return busy;
        ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pause_ms, deadline - now)));
        pause_ms = std::min<DWORD>(pause_ms * 2, 250);
    }
}

}  // namespace kiv::files::windows
