// Data files of an installed tree on POSIX systems, found from the program's own folder.

#include <gtest/gtest.h>

#include "app/resource_path.h"
#include "support/test_env.h"

namespace kiv::app {
namespace {

using std::filesystem::path;

TEST(ResourcePathTest, InstalledTreeIsFoundFromTheProgramsFolder) {
    // <prefix>/bin/kiv-password-manager with its data in <prefix>/share/kiv-password-manager,
    // for any prefix (a packaging tree, /opt, a home folder).
    test::TempDir prefix;
    const path bin = prefix / "bin";
    const path data = prefix / "share" / "kiv-password-manager";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(data);
    test::write_file(data / "icon.ico", "installed");
    const auto folders = resource_folders(bin);
    ASSERT_GE(folders.size(), 2u);
    EXPECT_EQ(folders.front(), bin);
    EXPECT_EQ(find_resource("icon.ico", folders), data / "icon.ico");

    // A copy beside the program (the build tree, an unpacked program folder) comes first.
    test::write_file(bin / "icon.ico", "beside");
    EXPECT_EQ(find_resource("icon.ico", resource_folders(bin)), bin / "icon.ico");
}

}  // namespace
}  // namespace kiv::app
