#include "vault/crypto/secret.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kiv {
namespace {

TEST(Secret, MovesKeepTheTextAndLeaveTheSourceEmpty) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{5}, std::size_t{15}, std::size_t{16}, std::size_t{2 << 20}}) {
        const std::string text(size, 'k');
        Secret source{std::string_view(text)};
        Secret moved(std::move(source));
        EXPECT_EQ(moved.view(), text) << size;
        EXPECT_TRUE(source.empty()) << size;  // NOLINT(bugprone-use-after-move)
        Secret assigned(std::string_view("old value that is longer than the inline buffer"));
        assigned = std::move(moved);
        EXPECT_EQ(assigned.view(), text) << size;
        EXPECT_TRUE(moved.empty()) << size;  // NOLINT(bugprone-use-after-move)
    }
}

// A decrypted vault is megabytes: a move hands the buffer over instead of copying it.
TEST(Secret, ALongTextMovesWithItsBuffer) {
    Secret source{std::string(1 << 20, 'x')};
    const char* const buffer = source.data();
    const Secret moved(std::move(source));
    EXPECT_EQ(moved.data(), buffer);
}

// A short text lives inside the object: the source's bytes are wiped, not merely dropped.
TEST(Secret, AShortTextLeavesNoCopyInTheSource) {
    Secret source{std::string_view("pin1234")};
    const Secret moved(std::move(source));
    EXPECT_EQ(moved.view(), "pin1234");
    const std::string_view left(source.data(), 7);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(left.find("pin"), std::string_view::npos);
}

}  // namespace
}  // namespace kiv
