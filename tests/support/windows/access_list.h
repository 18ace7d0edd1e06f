#pragma once

// The access list (DACL) of a file as Windows reports it (GetNamedSecurityInfoW), reduced to what
// the owner-only tests ask: is anyone but the current user and SYSTEM admitted? Header only and
// plain Win32, shared by the GoogleTest programs and the Qt-free tests of tests/windows.

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kiv::test {

struct AccessList {
    bool read = false;          // Windows answered
    bool is_protected = false;  // SE_DACL_PROTECTED: nothing inherited from the folder
    bool user_full = false;     // an allow entry for the current user, full access
    bool system_full = false;   // the same for SYSTEM
    int others = 0;             // entries of any other kind, or for anyone else
    std::string text;           // the list in SDDL, for messages
};

namespace access_list_detail {

inline std::vector<unsigned char> current_user_sid() {
    HANDLE token = nullptr;
    std::vector<unsigned char> user;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return user;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        const auto* bytes = static_cast<const unsigned char*>(sid);
        user.assign(bytes, bytes + ::GetLengthSid(sid));
    }
    ::CloseHandle(token);
    return user;
}

}  // namespace access_list_detail

inline AccessList access_list_of(const std::filesystem::path& file) {
    AccessList seen;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return seen;
    }
    seen.read = true;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (::GetSecurityDescriptorControl(descriptor, &control, &revision)) {
        seen.is_protected = (control & SE_DACL_PROTECTED) != 0;
    }
    LPSTR sddl = nullptr;
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr)) {
        seen.text = sddl;
        ::LocalFree(sddl);
    }
    std::vector<unsigned char> user = access_list_detail::current_user_sid();
    unsigned char system[SECURITY_MAX_SID_SIZE];
    DWORD system_size = sizeof system;
    ::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size);
    // A null list would admit everyone.
    if (!dacl) seen.others = 1;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            ++seen.others;
            continue;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        const bool full = (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        if (!user.empty() && ::EqualSid(sid, user.data())) {
            seen.user_full = seen.user_full || full;
        } else if (::EqualSid(sid, system)) {
            seen.system_full = seen.system_full || full;
        } else {
            ++seen.others;
        }
    }
    ::LocalFree(descriptor);
    return seen;
}

// Wine keeps no security descriptors of its own for files: it shows one made from the Unix
// permission bits, which has no room for the "protected" flag.
inline bool system_shows_protected_flag() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return !(ntdll && ::GetProcAddress(ntdll, "wine_get_version"));
}

// True when the list admits the current user and SYSTEM, both fully, and nobody else; and, where
// the system shows it, inherits nothing from the folder.
inline bool admits_owner_alone(const AccessList& seen) {
    return seen.read && seen.user_full && seen.system_full && seen.others == 0 &&
           (seen.is_protected || !system_shows_protected_flag());
}

}  // namespace kiv::test
