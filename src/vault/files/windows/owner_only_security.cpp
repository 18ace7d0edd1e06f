#include "vault/files/windows/owner_only_security.h"

#include <sddl.h>

#include <string>

#include "vault/files/windows/current_user.h"

namespace kiv::files::windows {
namespace {

// True when the volume holding the open file keeps access lists (NTFS, ReFS; not FAT or exFAT).
bool keeps_access_lists(HANDLE file) {
    DWORD flags = 0;
    if (!::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
        return true;  // unknown: try, and let a refusal tell
    }
    return (flags & FILE_PERSISTENT_ACLS) != 0;
}

}  // namespace

OwnerOnlySecurity::OwnerOnlySecurity() {
    const std::wstring user = current_user_sid();
    if (user.empty()) {
        error_ = ::GetLastError() ? ::GetLastError() : ERROR_NO_SUCH_USER;
        return;
    }
    // P: protected, nothing inherited from the folder; FA: full access; SY: SYSTEM.
    const std::wstring text = L"D:P(A;;FA;;;" + user + L")(A;;FA;;;SY)";
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                                &descriptor_, nullptr)) {
        error_ = ::GetLastError();
        descriptor_ = nullptr;
        return;
    }
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
}

OwnerOnlySecurity::~OwnerOnlySecurity() {
    if (descriptor_) ::LocalFree(descriptor_);
}

DWORD OwnerOnlySecurity::apply_to(HANDLE file) const {
    if (!descriptor_) return error_;
    if (!keeps_access_lists(file)) return 0;
    // The descriptor is protected (SE_DACL_PROTECTED), so nothing is left to inherit: the list
    // goes onto the file as it is. (SetSecurityInfo would do the same on Windows, but under Wine
    // it gives the file the folder's entries as well.)
    const DWORD err = ::SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor_)
                          ? 0
                          : ::GetLastError();
    // Some file systems say they keep access lists and then take none.
    if (err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION) return 0;
    return err;
}

HANDLE create_owner_only_file(const std::filesystem::path& path, DWORD access, DWORD share,
                              DWORD disposition, DWORD attributes) {
    OwnerOnlySecurity security;
    if (security.error()) {
        ::SetLastError(security.error());
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE file = ::CreateFileW(path.c_str(), access | WRITE_DAC, share,
                                      security.attributes(), disposition, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    // An existing file keeps its own access list when opened: replace it too, as the file's
    // content is about to be secrets.
    const bool opened_existing = (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS) &&
                                 ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (opened_existing) {
        if (const DWORD err = security.apply_to(file); err != 0) {
            ::CloseHandle(file);
            ::SetLastError(err);
            return INVALID_HANDLE_VALUE;
        }
    }
    ::SetLastError(ERROR_SUCCESS);
    return file;
}

}  // namespace kiv::files::windows
