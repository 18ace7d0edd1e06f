#pragma once

// Files only their owner may open, the Windows counterpart of mode 0600: an access list (DACL)
// that grants the current user and SYSTEM full access and nobody else anything, protected so
// that the entries a folder passes on to new files are not added to it. Plain Win32, no Qt.

#include <windows.h>

#include <filesystem>

namespace kiv::files::windows {

// The owner-only security descriptor of the current user, built once per object.
class OwnerOnlySecurity {
public:
    OwnerOnlySecurity();
    ~OwnerOnlySecurity();
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    // 0, or the Win32 error that kept the descriptor from being built (then there is none).
    DWORD error() const { return error_; }
    // For CreateFileW: a file it creates carries the descriptor from the start.
    SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }
    PSECURITY_DESCRIPTOR descriptor() const { return descriptor_; }
    // Gives the open file `file` (opened with WRITE_DAC) this access list in place of its own.
    // A file system that keeps no access lists (FAT, exFAT) is left as it is. 0 or the Win32
    // error.
    DWORD apply_to(HANDLE file) const;

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
    DWORD error_ = 0;
};

// CreateFileW(path, access, share, ..., disposition, attributes) for a file only the current user
// may open: a file it creates carries the owner-only access list from the start, and an existing
// file it opens (OPEN_ALWAYS, CREATE_ALWAYS) is given that list before the handle is returned.
// Where the file system keeps no access lists the file is opened all the same. CREATE_ALWAYS
// over an existing hidden file succeeds only when `attributes` includes FILE_ATTRIBUTE_HIDDEN
// (Windows refuses it otherwise with ERROR_ACCESS_DENIED). INVALID_HANDLE_VALUE on failure, the
// reason in GetLastError().
HANDLE create_owner_only_file(const std::filesystem::path& path, DWORD access, DWORD share,
                              DWORD disposition, DWORD attributes = FILE_ATTRIBUTE_NORMAL);

}  // namespace kiv::files::windows
