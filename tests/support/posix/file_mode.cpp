#include "support/posix/file_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kiv::test {

unsigned file_mode(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

}  // namespace kiv::test
