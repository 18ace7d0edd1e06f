#pragma once

// Replacing a file by a new one in one step on Windows, with patience for the programs that
// open a just-written file for a moment (antivirus scanners, the search indexer, sync clients
// such as OneDrive). Plain Win32, no Qt.

#include <windows.h>

#include <filesystem>
#include <functional>

namespace kiv::files::windows {

// How long, in all, a replace waits for a file another program holds open.
inline constexpr DWORD REPLACE_PATIENCE_MS = 2000;

// Renames `from` to `to` in one step, replacing a file there, and returns once the rename is on
// disk (MOVEFILE_WRITE_THROUGH). While either file is held open by another program (a sharing
// or lock violation, or "access denied" for a `to` that someone has open) the rename is tried
// again for up to REPLACE_PATIENCE_MS. 0, or the Win32 error: ERROR_SHARING_VIOLATION when a
// file stayed in use throughout. On failure both files are as they were. `go_on`, when given, is
// asked before the first try and after every wait: false stops with ERROR_CANCELLED.
DWORD replace_when_free(const std::filesystem::path& from, const std::filesystem::path& to,
                        const std::function<bool()>& go_on = {});

}  // namespace kiv::files::windows
