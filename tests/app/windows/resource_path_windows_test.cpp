// The Windows program looks for its data files beside itself and nowhere else: a folder named at
// build time would be a folder on the user's current drive, which any account may create.

#include <gtest/gtest.h>

#include <vector>

#include "app/resource_path.h"

namespace kiv::app {
namespace {

using std::filesystem::path;

TEST(ResourcePathWindows, OnlyTheProgramsFolder) {
    const path program_dir = L"C:\\Users\\someone\\Downloads\\kiv";
    EXPECT_EQ(resource_folders(program_dir), std::vector<path>{program_dir});
}

}  // namespace
}  // namespace kiv::app
