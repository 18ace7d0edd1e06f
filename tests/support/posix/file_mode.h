#pragma once

// The permission bits (rwx for owner, group, others) of a file or folder; fails the calling test
// when it cannot be read.

#include <filesystem>

namespace kiv::test {

unsigned file_mode(const std::filesystem::path& p);

}  // namespace kiv::test
