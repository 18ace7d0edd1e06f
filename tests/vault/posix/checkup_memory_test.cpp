// What the password check-up leaves in memory: grouping the passwords must not leave a hash of
// each one behind (an unsalted 64-bit hash of a password is as good as the password to anyone
// who can guess it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/crypto/crypto.h"
#include "vault/model/entry.h"
#include "vault/passwords/password_checkup.h"
#include "vault/posix/memory_search_helpers.h"

namespace kiv {
namespace {

constexpr std::uint64_t WORD_MASK = 0x5c5c5c5c5c5c5c5cull;

// The hash a standard hash table keeps of each password, masked, so that this process holds it
// only where the code under test put it.
[[gnu::noinline]] std::vector<std::uint64_t> masked_hashes(const EntryList& entries) {
    std::vector<std::uint64_t> out;
    for (const Entry& e : entries)
        out.push_back(std::hash<std::string_view>{}(e.text_ref("password")) ^ WORD_MASK);
    std::sort(out.begin(), out.end());
    return out;
}

// How many of the hashes occur in this process's writable memory, each aligned as a table
// keeps it.
int hashes_found(const std::vector<std::uint64_t>& masked) {
    std::vector<bool> seen(masked.size());
    test::scan_writable_memory(8, [&](std::uintptr_t address, char* data, std::size_t n) {
        for (std::size_t i = (8 - address % 8) % 8; i + 8 <= n; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            word ^= WORD_MASK;
            const auto it = std::lower_bound(masked.begin(), masked.end(), word);
            if (it != masked.end() && *it == word)
                seen[static_cast<std::size_t>(it - masked.begin())] = true;
        }
    });
    return static_cast<int>(std::count(seen.begin(), seen.end(), true));
}

TEST(CheckupMemory, GroupingLeavesNoHashOfAPasswordBehind) {
    EntryList entries;
    for (int i = 0; i < 300; ++i) {
        Json j = Json::object();
        j["category"] = "web";
        j["site"] = "site" + std::to_string(i);
        // Some shared, most not.
        j["password"] = i % 10 == 0 ? std::string("Shared-Password-1")
                                    : "pw-" + crypto::b64url_encode(crypto::random_bytes(18));
        j["updated"] = "2026-12-01 10:00";
        entries.push_back(Entry::from_json(j));
    }
    const std::vector<std::uint64_t> masked = masked_hashes(entries);
    const CheckupReport report = checkup::run(entries, "2026-12-15 09:30");
    ASSERT_EQ(report.reused.size(), 1u);
    EXPECT_EQ(hashes_found(masked), 0);
}

}  // namespace
}  // namespace kiv
