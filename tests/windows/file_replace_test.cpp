// The replace that waits for a busy file: a file another program holds open for a moment (as
// antivirus scanners, the search indexer and sync clients do) is replaced once it is let go; one
// held throughout is reported busy, and neither file changes; a refusal of another kind comes
// at once with its own error.

#include "vault/files/windows/file_replace.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "test_runner.h"

namespace win = kiv::files::windows;

namespace {

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Another program's handle on `path`, closed after `hold_ms` (or when the object goes).
class HeldElsewhere {
public:
    HeldElsewhere(const std::filesystem::path& path, DWORD share, DWORD hold_ms)
        : file_(::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {
        CHECK(file_ != INVALID_HANDLE_VALUE);
        if (hold_ms != INFINITE) {
            closer_ = std::thread([this, hold_ms] {
                ::Sleep(hold_ms);
                release();
            });
        }
    }
    ~HeldElsewhere() {
        if (closer_.joinable()) closer_.join();
        release();
    }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

private:
    void release() {
        const HANDLE file = ::InterlockedExchangePointer(&file_, INVALID_HANDLE_VALUE);
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    }
    HANDLE file_;
    std::thread closer_;
};

struct Case {
    const char* name;
    bool hold_target;  // else the new file
    DWORD share;
};

// Which file is held and how: a reader that lets others read only, or one that lets them do
// anything (Windows still refuses to replace a file that is open at all).
const Case CASES[] = {
    {"target, read sharing", true, FILE_SHARE_READ},
    {"target, full sharing", true, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    {"new file, read sharing", false, FILE_SHARE_READ},
};

}  // namespace

KIV_TEST(a_file_held_open_for_a_moment_is_replaced_once_let_go) {
    for (const Case& c : CASES) {
        const std::filesystem::path dir = kiv::wintest::temp_dir();
        write_bytes(dir / "vault.dat", "previous");
        write_bytes(dir / "vault.dat.tmp", "next");
        DWORD result = 0;
        {
            HeldElsewhere held(dir / (c.hold_target ? "vault.dat" : "vault.dat.tmp"), c.share, 200);
            result = win::replace_when_free(dir / "vault.dat.tmp", dir / "vault.dat");
        }
        if (result != 0) std::printf("    %s: error %lu\n", c.name, result);
        CHECK_EQ(result, 0ul);
        CHECK_EQ(file_bytes(dir / "vault.dat"), std::string("next"));
        CHECK(!std::filesystem::exists(dir / "vault.dat.tmp"));
    }
}

KIV_TEST(a_file_held_open_throughout_is_reported_busy_and_nothing_changes) {
    for (const Case& c : CASES) {
        const std::filesystem::path dir = kiv::wintest::temp_dir();
        write_bytes(dir / "vault.dat", "previous");
        write_bytes(dir / "vault.dat.tmp", "next");
        DWORD result = 0;
        {
            HeldElsewhere held(dir / (c.hold_target ? "vault.dat" : "vault.dat.tmp"), c.share,
                               INFINITE);
            result = win::replace_when_free(dir / "vault.dat.tmp", dir / "vault.dat");
        }
        if (result != ERROR_SHARING_VIOLATION) std::printf("    %s: error %lu\n", c.name, result);
        CHECK_EQ(result, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        CHECK_EQ(file_bytes(dir / "vault.dat"), std::string("previous"));
        CHECK_EQ(file_bytes(dir / "vault.dat.tmp"), std::string("next"));
    }
}

KIV_TEST(a_refusal_that_is_no_busy_file_keeps_its_own_error) {
    // Windows says "access denied" for a folder in the file's place, as for a file that is open.
    const std::filesystem::path dir = kiv::wintest::temp_dir();
    std::filesystem::create_directory(dir / "vault.dat");
    write_bytes(dir / "vault.dat.tmp", "next");
    CHECK_EQ(win::replace_when_free(dir / "vault.dat.tmp", dir / "vault.dat"),
             static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CHECK(std::filesystem::is_directory(dir / "vault.dat"));
    CHECK_EQ(file_bytes(dir / "vault.dat.tmp"), std::string("next"));
    // A missing file is no busy one either.
    CHECK_EQ(win::replace_when_free(dir / "missing.tmp", dir / "other.dat"),
             static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
