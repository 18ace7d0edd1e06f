// The file layer on Windows: the write goes to path + ".tmp" and replaces the file in one step;
// every failed step (injected, or made by Windows itself: a read-only file, a file another
// program holds open) leaves the file as it was and no temporary file behind; a file held open
// for a moment is waited for, one held throughout reads as busy; Win32 errors read as errno
// values with their usual messages.

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/test_env.h"
#include "vault/files/atomic_file.h"
#include "vault/files/windows/file_handle.h"

namespace kiv::files {
namespace {

namespace fs = std::filesystem;

fs::path tmp_of(const fs::path& p) {
    fs::path tmp = p;
    tmp += ".tmp";
    return tmp;
}

// Runs `write` and gives the error it throws; fails the test when it throws none.
std::system_error error_of(const std::function<void()>& write) {
    try {
        write();
    } catch (const std::system_error& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return std::system_error(0, std::generic_category());
}

void expect_reason(const std::system_error& e, std::errc reason, const fs::path& names) {
    EXPECT_EQ(e.code(), std::make_error_code(reason)) << e.what();
    const std::string what = e.what();
    EXPECT_NE(what.find(test::u8text(names)), std::string::npos) << what;
    EXPECT_NE(what.find(std::make_error_code(reason).message()), std::string::npos) << what;
}

// Another program's handle on a file, open for as long as the object lives.
class OpenElsewhere {
public:
    OpenElsewhere(const fs::path& p, DWORD access, DWORD share)
        : h_(::CreateFileW(p.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr)) {
        EXPECT_NE(h_, INVALID_HANDLE_VALUE) << ::GetLastError();
    }
    ~OpenElsewhere() { close(); }
    OpenElsewhere(const OpenElsewhere&) = delete;
    OpenElsewhere& operator=(const OpenElsewhere&) = delete;
    void close() {
        if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

class WindowsFileLayer : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(vault.parent_path());
        test::write_file(vault, "previous");
    }
    void TearDown() override {
        set_write_fault_injector({});
        ::SetFileAttributesW(vault.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    test::TempDir dir;
    const fs::path vault = dir / "保管庫🔐" / "vault.dat";
};

TEST_F(WindowsFileLayer, TheBytesGoToTheTemporaryFileWhichThenReplacesTheFile) {
    struct Seen {
        WriteStep step;
        fs::path path;
    };
    std::vector<Seen> seen;
    std::string tmp_at_rename, vault_at_rename;
    set_write_fault_injector([&](WriteStep step, const fs::path& p) {
        seen.push_back({step, p});
        if (step == WriteStep::rename) {
            tmp_at_rename = test::read_file(tmp_of(vault));
            vault_at_rename = test::read_file(vault);
        }
        return 0;
    });
    const std::string bytes(300000, '\xA5');
    write_atomic(vault, bytes);

    const std::vector<std::pair<WriteStep, fs::path>> expected = {
        {WriteStep::open, tmp_of(vault)},  {WriteStep::write, tmp_of(vault)},
        {WriteStep::fsync, tmp_of(vault)}, {WriteStep::close, tmp_of(vault)},
        {WriteStep::rename, vault},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].step, expected[i].first) << i;
        EXPECT_EQ(seen[i].path, expected[i].second) << i;
    }
    // Up to the replace, the whole new content is in the temporary file and the old one in place.
    EXPECT_EQ(tmp_at_rename, bytes);
    EXPECT_EQ(vault_at_rename, "previous");
    EXPECT_EQ(read_all(vault), bytes);
    EXPECT_FALSE(fs::exists(tmp_of(vault)));
    // The file keeps its Unicode name on disk.
    EXPECT_NE(::GetFileAttributesW((dir.path().native() + L"\\保管庫🔐\\vault.dat").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

TEST_F(WindowsFileLayer, AFailedStepLeavesTheFileAndNoTemporaryFile) {
    struct Case {
        WriteStep step;
        int err;
        bool names_tmp;  // else the file itself
    };
    const Case cases[] = {
        {WriteStep::open, EACCES, true},   {WriteStep::write, ENOSPC, true},
        {WriteStep::fsync, EIO, true},     {WriteStep::close, EIO, true},
        {WriteStep::rename, EXDEV, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        set_write_fault_injector(
            [&](WriteStep step, const fs::path&) { return step == c.step ? c.err : 0; });
        const auto e = error_of([&] { write_atomic(vault, std::string(100000, 'n')); });
        expect_reason(e, std::errc(c.err), c.names_tmp ? tmp_of(vault) : vault);
        EXPECT_EQ(test::read_file(vault), "previous");
        EXPECT_FALSE(fs::exists(tmp_of(vault)));
    }
    set_write_fault_injector({});
    write_atomic(vault, "next");
    EXPECT_EQ(test::read_file(vault), "next");
}

TEST_F(WindowsFileLayer, AReadOnlyFileIsNotReplaced) {
    ASSERT_TRUE(::SetFileAttributesW(vault.c_str(), FILE_ATTRIBUTE_READONLY));
    const auto e = error_of([&] { write_atomic(vault, "next"); });
    expect_reason(e, std::errc::permission_denied, vault);
    EXPECT_EQ(test::read_file(vault), "previous");
    EXPECT_TRUE(::GetFileAttributesW(vault.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(fs::exists(tmp_of(vault)));
    // Nor is it written in place.
    expect_reason(error_of([&] { write_in_place(vault, "next", true); }),
                  std::errc::permission_denied, vault);
    EXPECT_EQ(test::read_file(vault), "previous");

    ASSERT_TRUE(::SetFileAttributesW(vault.c_str(), FILE_ATTRIBUTE_NORMAL));
    write_atomic(vault, "next");
    EXPECT_EQ(test::read_file(vault), "next");
}

TEST_F(WindowsFileLayer, AFileHeldOpenForAMomentIsReplacedOnceLetGo) {
    // As an antivirus scanner or a sync client does with a file just written.
    OpenElsewhere scanner(vault, GENERIC_READ, FILE_SHARE_READ);
    std::thread let_go([&] {
        ::Sleep(200);
        scanner.close();
    });
    std::string failure;
    try {
        write_atomic(vault, "next");
    } catch (const std::system_error& e) {
        failure = e.what();
    }
    let_go.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(read_all(vault), "next");
    EXPECT_FALSE(fs::exists(tmp_of(vault)));
}

TEST_F(WindowsFileLayer, AFileHeldOpenThroughoutIsReportedBusyAndKeepsItsContent) {
    {
        // A reader that lets others read but not rename or remove the file (as many do).
        OpenElsewhere reader(vault, GENERIC_READ, FILE_SHARE_READ);
        const auto e = error_of([&] { write_atomic(vault, "next"); });
        expect_reason(e, std::errc::device_or_resource_busy, vault);
        EXPECT_EQ(read_all(vault), "previous");  // reading along is fine
        EXPECT_FALSE(fs::exists(tmp_of(vault)));
    }
    {
        // A program that lets nobody else in at all.
        OpenElsewhere owner(vault, GENERIC_READ | GENERIC_WRITE, 0);
        expect_reason(error_of([&] { read_all(vault); }), std::errc::device_or_resource_busy,
                      vault);
        expect_reason(error_of([&] { read_start(vault, 4); }), std::errc::device_or_resource_busy,
                      vault);
        expect_reason(error_of([&] { write_in_place(vault, "next", true); }),
                      std::errc::device_or_resource_busy, vault);
    }
    write_atomic(vault, "next");
    EXPECT_EQ(read_all(vault), "next");
}

TEST(WindowsErrors, Win32ErrorsReadAsErrnoValuesWithTheirMessages) {
    const std::pair<DWORD, std::errc> cases[] = {
        {ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
        {ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
        {ERROR_ACCESS_DENIED, std::errc::permission_denied},
        {ERROR_SHARING_VIOLATION, std::errc::device_or_resource_busy},
        {ERROR_LOCK_VIOLATION, std::errc::device_or_resource_busy},
        {ERROR_DISK_FULL, std::errc::no_space_on_device},
        {ERROR_HANDLE_DISK_FULL, std::errc::no_space_on_device},
        {ERROR_ALREADY_EXISTS, std::errc::file_exists},
        {ERROR_FILE_EXISTS, std::errc::file_exists},
        {ERROR_NOT_SAME_DEVICE, std::errc::cross_device_link},
        {ERROR_WRITE_PROTECT, std::errc::read_only_file_system},
        {ERROR_DIR_NOT_EMPTY, std::errc::directory_not_empty},
        {ERROR_DIRECTORY, std::errc::not_a_directory},
        {ERROR_FILENAME_EXCED_RANGE, std::errc::filename_too_long},
        {ERROR_INVALID_NAME, std::errc::invalid_argument},
        {ERROR_CRC, std::errc::io_error},
    };
    const fs::path file = test::u8path("C:\\保管庫🔐\\vault.dat");
    for (const auto& [error, reason] : cases) {
        SCOPED_TRACE(error);
        EXPECT_EQ(windows::errno_of(error), static_cast<int>(reason));
        const std::system_error e = windows::failure(error, "cannot replace", file);
        EXPECT_EQ(e.code(), std::make_error_code(reason));
        EXPECT_EQ(std::string(e.what()), "cannot replace C:\\保管庫🔐\\vault.dat: " +
                                             std::make_error_code(reason).message());
    }
    // One without a counterpart is named by its number.
    const std::system_error odd = windows::failure(ERROR_CANCELLED, "cannot write", file);
    EXPECT_EQ(odd.code(), std::errc::io_error);
    EXPECT_NE(std::string(odd.what()).find("(Windows error 1223)"), std::string::npos)
        << odd.what();
}

TEST(WindowsErrors, AFolderWhereAFileBelongsReadsAsIsADirectory) {
    test::TempDir dir;
    EXPECT_EQ(windows::errno_of(ERROR_ACCESS_DENIED, dir.path()), EISDIR);
    EXPECT_EQ(windows::errno_of(ERROR_ACCESS_DENIED, dir / "no such file"), EACCES);
    test::write_file(dir / "plain", "x");
    EXPECT_EQ(windows::errno_of(ERROR_ACCESS_DENIED, dir / "plain"), EACCES);
}

}  // namespace
}  // namespace kiv::files
