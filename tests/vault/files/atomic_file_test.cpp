#include "vault/files/atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <stdexcept>
#include <system_error>

#include "support/test_env.h"

namespace kiv::files {
namespace {

namespace fs = std::filesystem;

// The error names the file and carries the system's reason.
template <typename F>
void expect_system_error(F&& f, const fs::path& names, std::errc reason) {
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find(test::u8text(names)), std::string::npos) << e.what();
        EXPECT_EQ(e.code(), std::make_error_code(reason)) << e.what();
    }
}

// The names in a folder, links and folders included.
std::set<fs::path> names_in(const fs::path& folder) {
    std::set<fs::path> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.insert(item.path().filename());
    return names;
}

// Takes the file layer's injector away again on every way out.
struct InjectedFault {
    InjectedFault(WriteStep at, int err) {
        set_write_fault_injector(
            [at, err](WriteStep step, const fs::path&) { return step == at ? err : 0; });
    }
    ~InjectedFault() { set_write_fault_injector({}); }
    InjectedFault(const InjectedFault&) = delete;
    InjectedFault& operator=(const InjectedFault&) = delete;
};

TEST(AtomicFile, WritesReplacesAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    const fs::path file = dir / "vault.dat";
    write_atomic(file, "first");
    EXPECT_EQ(read_all(file), "first");
    const std::string big(300000, 'x');
    write_atomic(file, big);
    EXPECT_EQ(read_all(file), big);
    EXPECT_FALSE(fs::exists(dir / "vault.dat.tmp"));
    write_atomic(file, "");
    EXPECT_EQ(read_all(file), "");
}

// Whichever step fails, in either write, the file keeps its content and nothing else is left in
// its folder; the next write works.
TEST(AtomicFile, AFailedWriteLeavesNoTemporaryFileBehind) {
    test::TempDir dir;
    const fs::path file = dir / "vault.dat";
    const std::function<void(std::string_view)> writers[] = {
        [&](std::string_view bytes) { write_atomic(file, bytes); },
        [&](std::string_view bytes) { write_atomic_beside(file, bytes); },
    };
    const std::pair<WriteStep, int> faults[] = {
        {WriteStep::write, ENOSPC},
        {WriteStep::fsync, EIO},
        {WriteStep::close, EIO},
        {WriteStep::rename, EXDEV},
    };
    for (std::size_t w = 0; w < std::size(writers); ++w) {
        for (const auto& [step, err] : faults) {
            SCOPED_TRACE(testing::Message() << "writer " << w << ", step " << int(step));
            test::write_file(file, "previous");
            {
                InjectedFault fault(step, err);
                try {
                    writers[w](std::string(100000, 'n'));
                    ADD_FAILURE() << "no error";
                } catch (const std::system_error& e) {
                    EXPECT_EQ(e.code(), std::error_code(err, std::generic_category())) << e.what();
                }
            }
            EXPECT_EQ(test::read_file(file), "previous");
            EXPECT_EQ(names_in(dir.path()), std::set<fs::path>{"vault.dat"});
        }
        writers[w]("next");
        EXPECT_EQ(test::read_file(file), "next");
        EXPECT_EQ(names_in(dir.path()), std::set<fs::path>{"vault.dat"});
    }
    // A look that fails takes the temporary file away as well.
    EXPECT_THROW(write_atomic_unless_changed(file, "later",
                                             []() -> bool { throw std::runtime_error("look"); }),
                 std::runtime_error);
    EXPECT_EQ(test::read_file(file), "next");
    EXPECT_EQ(names_in(dir.path()), std::set<fs::path>{"vault.dat"});
}

// The temporary file of the write beside a file takes a name of its own: a file of the fixed
// temporary name is someone else's and stays as it is.
TEST(AtomicFile, TheWriteBesideAFileLeavesOtherFilesAlone) {
    test::TempDir dir;
    const fs::path file = dir / "export.json";
    test::write_file(dir / "export.json.tmp", "the user's own");
    write_atomic_beside(file, "[]");
    EXPECT_EQ(test::read_file(file), "[]");
    EXPECT_EQ(test::read_file(dir / "export.json.tmp"), "the user's own");
    EXPECT_EQ(names_in(dir.path()), (std::set<fs::path>{"export.json", "export.json.tmp"}));
}

TEST(AtomicFile, ReadStartGivesAtMostTheFirstBytes) {
    test::TempDir dir;
    const fs::path file = dir / "vault.dat";
    std::string bytes(200000, 'x');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    test::write_file(file, bytes);
    for (const std::size_t size : {0u, 1u, 4096u, 65537u, 199999u, 200000u, 300000u})
        EXPECT_EQ(read_start(file, size), bytes.substr(0, size)) << size;
    expect_system_error([&] { read_start(dir / "absent", 10); }, dir / "absent",
                        std::errc::no_such_file_or_directory);
}

TEST(AtomicFile, AStaleTemporaryFileIsEmptiedAndReused) {
    test::TempDir dir;
    test::write_file(dir / "vault.dat.tmp", std::string(1000, 'z'));
    write_atomic(dir / "vault.dat", "new");
    EXPECT_EQ(read_all(dir / "vault.dat"), "new");
}

TEST(AtomicFile, AFailedWriteLeavesTheFileAsItWas) {
    test::TempDir dir;
    const fs::path file = dir / "vault.dat";
    test::write_file(file, "previous");
    fs::create_directory(dir / "vault.dat.tmp");  // the temporary file cannot be opened
    expect_system_error([&] { write_atomic(file, "next"); }, dir / "vault.dat.tmp",
                        std::errc::is_a_directory);
    EXPECT_EQ(test::read_file(file), "previous");
}

TEST(AtomicFile, AMissingFolderIsNotCreated) {
    test::TempDir dir;
    const fs::path file = dir / "missing" / "vault.dat";
    expect_system_error([&] { write_atomic(file, "x"); }, file.parent_path(),
                        std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST(AtomicFile, AFolderInPlaceOfTheFileStaysAndTheErrorIsReported) {
    test::TempDir dir;
    const fs::path target = dir / "vault.dat";
    fs::create_directory(target);
    test::write_file(target / "inside", "kept");
    EXPECT_THROW(write_atomic(target, "x"), std::system_error);
    EXPECT_EQ(test::read_file(target / "inside"), "kept");
}

TEST(AtomicFile, ReadErrorsNameTheFile) {
    test::TempDir dir;
    expect_system_error([&] { read_all(dir / "absent"); }, dir / "absent",
                        std::errc::no_such_file_or_directory);
    expect_system_error([&] { read_all(dir.path()); }, dir.path(), std::errc::is_a_directory);
}

TEST(AtomicFile, WriteInPlaceCreatesOrTruncates) {
    test::TempDir dir;
    const fs::path secret = dir / "export.json";
    write_in_place(secret, "long content", true);
    write_in_place(secret, "short", true);
    EXPECT_EQ(read_all(secret), "short");
    const fs::path plain = dir / "config.json";
    write_in_place(plain, "{}", false);
    EXPECT_EQ(read_all(plain), "{}");
    expect_system_error([&] { write_in_place(dir / "no" / "file", "x", false); },
                        dir / "no" / "file", std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace kiv::files
