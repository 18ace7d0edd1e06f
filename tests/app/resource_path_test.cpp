#include "app/resource_path.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace kiv::app {
namespace {

using std::filesystem::path;

TEST(ResourcePathTest, FirstFolderHoldingTheFileWins) {
    test::TempDir a, b, c;
    std::filesystem::create_directories(b / "icons");
    std::filesystem::create_directories(c / "icons");
    test::write_file(b / "icons" / "app.png", "b");
    test::write_file(c / "icons" / "app.png", "c");
    test::write_file(a / "only-a.txt", "a");
    const std::vector<path> folders{a.path(), b.path(), c.path()};
    EXPECT_EQ(find_resource("icons/app.png", folders), b / "icons/app.png");
    EXPECT_EQ(find_resource("only-a.txt", folders), a / "only-a.txt");
    EXPECT_EQ(find_resource("missing.ico", folders), a / "missing.ico");
}

TEST(ResourcePathTest, ResolvesBesideTheProgramFile) {
    const path folder = program_folder();
    EXPECT_TRUE(folder.is_absolute());
    // This test program's own file (".exe" on Windows).
    const path program = std::filesystem::exists(folder / "kiv_app_tests.exe") ? "kiv_app_tests.exe"
                                                                               : "kiv_app_tests";
    EXPECT_TRUE(std::filesystem::exists(folder / program));
    EXPECT_EQ(resource_path(program), folder / program);
    // Found nowhere: the path beside the program, so the caller's message names a sensible place.
    EXPECT_EQ(resource_path("no-such-resource.bin"), folder / "no-such-resource.bin");
}

TEST(ResourcePathTest, TheShippedIconIsFound) {
    // The test program has no copy beside it: the installed or the source tree's icon serves.
    const path icon = resource_path("icon.ico");
    ASSERT_TRUE(std::filesystem::is_regular_file(icon)) << icon;
    std::ifstream in(icon, std::ios::binary);
    std::array<char, 6> head{};
    in.read(head.data(), head.size());
    // ICONDIR: reserved 0, type 1 (icon), at least one image.
    EXPECT_EQ(std::string(head.data(), 4), std::string("\0\0\1\0", 4));
    EXPECT_GT(static_cast<unsigned char>(head[4]) + 256 * static_cast<unsigned char>(head[5]), 0);
}

}  // namespace
}  // namespace kiv::app
