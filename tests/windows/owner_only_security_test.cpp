// Owner-only files: the descriptor built for them, and the access lists of files made or opened
// through create_owner_only_file as Windows reports them. Wine shows an access list made from
// the Unix permission bits, without the "protected" flag: that flag is checked on the descriptor
// the program builds.

#include "vault/files/windows/owner_only_security.h"

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "support/windows/access_list.h"
#include "test_runner.h"

namespace win = kiv::files::windows;
using kiv::test::access_list_of;
using kiv::test::admits_owner_alone;

namespace {

// A file made the ordinary way: its access list is whatever the folder passes on.
void write_plain_file(const std::filesystem::path& path) {
    std::ofstream(path, std::ios::binary) << "old";
}

bool create_and_close(const std::filesystem::path& path, DWORD disposition) {
    const HANDLE file = win::create_owner_only_file(path, GENERIC_WRITE, 0, disposition);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

}  // namespace

KIV_TEST(the_descriptor_admits_the_user_and_system_alone_and_inherits_nothing) {
    win::OwnerOnlySecurity security;
    REQUIRE(security.error() == 0);
    REQUIRE(security.attributes() != nullptr);
    CHECK(security.attributes()->lpSecurityDescriptor == security.descriptor());
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    REQUIRE(::GetSecurityDescriptorControl(security.descriptor(), &control, &revision));
    CHECK(control & SE_DACL_PRESENT);
    CHECK(control & SE_DACL_PROTECTED);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    REQUIRE(::GetSecurityDescriptorDacl(security.descriptor(), &present, &dacl, &defaulted));
    REQUIRE(present && dacl);
    CHECK_EQ(dacl->AceCount, 2);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        REQUIRE(::GetAce(dacl, i, &entry));
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        CHECK_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE);
        CHECK_EQ(header->AceFlags, 0);  // passes nothing on, took nothing over
    }
    // The same list, seen through a file that carries it.
    const std::filesystem::path file = kiv::wintest::temp_dir() / "made.dat";
    REQUIRE(create_and_close(file, CREATE_NEW));
    const kiv::test::AccessList seen = access_list_of(file);
    CHECK(admits_owner_alone(seen));
    if (!admits_owner_alone(seen)) std::printf("    seen: %s\n", seen.text.c_str());
}

KIV_TEST(new_files_and_files_opened_again_admit_their_owner_alone) {
    const std::filesystem::path dir = kiv::wintest::temp_dir();
    // The check itself can tell: a file made the ordinary way admits others (Everyone, Users, or
    // whatever the folder passes on).
    write_plain_file(dir / "plain.dat");
    REQUIRE(!admits_owner_alone(access_list_of(dir / "plain.dat")));

    struct Case {
        const char* name;
        DWORD disposition;
        bool exists_before;
    };
    const Case cases[] = {
        {"new, CREATE_NEW", CREATE_NEW, false},
        {"new, OPEN_ALWAYS", OPEN_ALWAYS, false},
        {"new, CREATE_ALWAYS", CREATE_ALWAYS, false},
        {"open to others before, OPEN_ALWAYS", OPEN_ALWAYS, true},
        {"open to others before, CREATE_ALWAYS", CREATE_ALWAYS, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::filesystem::path file = dir / ("file" + std::to_string(++n) + ".dat");
        if (c.exists_before) write_plain_file(file);
        const bool opened = create_and_close(file, c.disposition);
        const kiv::test::AccessList seen = access_list_of(file);
        if (!opened || !admits_owner_alone(seen)) {
            std::printf("    %s: opened %d, seen %s\n", c.name, opened ? 1 : 0, seen.text.c_str());
        }
        CHECK(opened);
        CHECK(admits_owner_alone(seen));
    }
}
