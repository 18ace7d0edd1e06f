// On Windows a dot-name is listed like any other: the hidden attribute keeps it out of
// Explorer's view (unless the user shows hidden items).

#include "vault/files/hidden_files.h"

#include <windows.h>

namespace kiv::files {

void mark_hidden(const std::filesystem::path& path) noexcept {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_HIDDEN)) return;
    // FILE_ATTRIBUTE_DIRECTORY is the kind of the object, not a setting: it is not passed back.
    ::SetFileAttributesW(path.c_str(),
                         (attributes & ~FILE_ATTRIBUTE_DIRECTORY) | FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace kiv::files
