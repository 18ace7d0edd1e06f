/*
 * Checks PBKDF2-HMAC-SHA256 in its single and pair forms, and the SHA-256 block function below it.
 * OpenSSL serves as the second opinion: reference runs the same inputs through it, and the two
 * results are compared byte for byte. Test suites with parameters repeat the checks for the
 * compression backends and for the pair strategies, so a mismatch in one of them shows under its
 * name. Random inputs come from generators with fixed seeds, which makes a failing case come back
 * on the next run.
 */
#include "vault/crypto/pbkdf2.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "vault/crypto/sha256_compress.h"

namespace {

using kiv::crypto::PairStrategy;
using kiv::crypto::pbkdf2_sha256;
using kiv::crypto::pbkdf2_sha256_pair;
using kiv::crypto::Pbkdf2Job;
using kiv::crypto::sha256_block::Backend;

// The EXPECT records a failed call but lets it go on; the caller's comparison then works on
// whatever is in the buffer.
std::string reference(std::string_view password, std::string_view salt, std::uint32_t rounds) {
    std::string out(32, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(
        password.data(), static_cast<int>(password.size()),
        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
        static_cast<int>(rounds), EVP_sha256(), 32, reinterpret_cast<unsigned char*>(out.data()));
    EXPECT_EQ(ok, 1);
    return out;
}

// Two digits make one byte: 55ac gives 0x55 0xac. A single digit left at the end is ignored.
std::string from_hex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// EVP_DecodeBlock takes the standard alphabet and counts padding as zero bytes. 44 characters
// ending in one = therefore give 33 bytes, of which the loop below takes one off to leave 32. The
// length must be a multiple of four.
std::string from_base64url(std::string text) {
    for (char& c : text) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    EXPECT_GE(n, 0);
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
        out.pop_back();
    }
    return out;
}

std::string random_bytes(std::mt19937& rng, std::size_t size) {
    // int, because the standard does not allow a character type for this distribution.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(byte(rng));
    return out;
}

std::string salt_00_to_0f() {
    std::string salt;
    for (int i = 0; i < 16; ++i)
        salt.push_back(static_cast<char>(i));
    return salt;
}

// Both compressions: the SHA extension code where the CPU has it, and the portable code.
class Pbkdf2BackendTest : public ::testing::TestWithParam<Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, Pbkdf2BackendTest,
                         ::testing::Values(Backend::automatic, Backend::portable),
                         [](const auto& info) {
                             return info.param == Backend::automatic ? std::string("Automatic")
                                                                     : std::string("Portable");
                         });

struct KnownAnswer {
    std::string password;
    std::string salt;
    std::uint32_t rounds;
    std::string expected;
};

TEST_P(Pbkdf2BackendTest, MatchesKnownAnswers) {
    const std::vector<KnownAnswer> answers = {
        // RFC 7914 section 11 (first 32 bytes of the 64 given there).
        {"passwd", "salt", 1,
         from_hex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc")},
        {"Password", "NaCl", 80000,
         from_hex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56")},
        // The vault's iteration count.
        {"correct horse battery staple", salt_00_to_0f(), 390000,
         from_base64url("hhIECp_j9H_939pvPTuezqNaoB5MIQRcKWuS2nl2Nzw=")},
        {"", "", 390000, from_base64url("-yfqh8NJ-vpOTspSXpSUQX1FX3r6Ju7LfjlAbHv7hSI=")},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.password + " / " + std::to_string(a.rounds));
        // Guards the table itself: a slip in decoding would show here before it looked like a
        // wrong key.
        ASSERT_EQ(a.expected.size(), 32u);
        // The reference is held to the same answer, so the random tests can rely on it.
        EXPECT_EQ(reference(a.password, a.salt, a.rounds), a.expected);
        const kiv::Secret key = pbkdf2_sha256(a.password, a.salt, a.rounds, GetParam());
        EXPECT_EQ(key.view(), a.expected);
    }
}

TEST_P(Pbkdf2BackendTest, MatchesOpenSslForRandomInputs) {
    std::mt19937 rng(20240601);
    // Lengths start at 0 and reach well past the 64 byte block of SHA-256, so short passwords and
    // ones that must be hashed first both turn up.
    std::uniform_int_distribution<std::size_t> password_len(0, 200);
    std::uniform_int_distribution<std::size_t> salt_len(0, 150);
    std::uniform_int_distribution<std::uint32_t> rounds(1, 50);
    for (int i = 0; i < 3000; ++i) {
        const std::string password = random_bytes(rng, password_len(rng));
        const std::string salt = random_bytes(rng, salt_len(rng));
        const std::uint32_t n = rounds(rng);
        const kiv::Secret key = pbkdf2_sha256(password, salt, n, GetParam());
        ASSERT_EQ(key.view(), reference(password, salt, n))
            << "case " << i << ": password " << password.size() << " bytes, salt " << salt.size()
            << " bytes, " << n << " rounds";
    }
}

// Every length around the block edges: passwords up to and past one block (longer ones are
// hashed into the HMAC key), salts whose first message needs one, two or three blocks.
TEST_P(Pbkdf2BackendTest, MatchesOpenSslAcrossBlockEdges) {
    std::mt19937 rng(7);
    for (std::size_t p = 0; p <= 130; ++p) {
        // The first message is the salt with a 4 byte block number, followed by at least 9 bytes
        // of SHA-256 padding, so it fits one block up to a salt of 51 bytes and two up to 115. The
        // step is 1 around these edges and 7 elsewhere: 42, 49, then singly to 65, then 72 and so
        // on to 114, then singly to 130.
        for (std::size_t s = 0; s <= 130; s += (s >= 48 && s <= 64) || s >= 112 ? 1 : 7) {
            const std::string password = random_bytes(rng, p);
            const std::string salt = random_bytes(rng, s);
            // Two rounds are enough to cover the first message, which holds the salt, and a later
            // one, which is a 32 byte digest.
            const kiv::Secret key = pbkdf2_sha256(password, salt, 2, GetParam());
            ASSERT_EQ(key.view(), reference(password, salt, 2))
                << "password " << p << " bytes, salt " << s << " bytes";
        }
    }
}

TEST_P(Pbkdf2BackendTest, ThrowsForZeroIterations) {
    EXPECT_THROW(pbkdf2_sha256("password", "salt", 0, GetParam()), std::invalid_argument);
}

TEST(Pbkdf2Test, DefaultUsesShaExtensionsExactlyWhenTheCpuHasThem) {
    using namespace kiv::crypto::sha256_block;
    EXPECT_EQ(uses_sha_extensions(Backend::automatic), cpu_has_sha_extensions());
    EXPECT_FALSE(uses_sha_extensions(Backend::portable));
    // The skip comes last, so the expectations above still run; it marks in the report that the
    // automatic backend used no SHA extensions here.
    if (!cpu_has_sha_extensions()) GTEST_SKIP() << "this CPU has no SHA extensions";
}

TEST(Pbkdf2Test, PublicFunctionEqualsBothBackends) {
    const std::string salt = salt_00_to_0f();
    // Called without a backend, as the default; the result has to match both OpenSSL and the
    // portable code.
    const kiv::Secret key = pbkdf2_sha256("pass phrase", salt, 1000);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.view(), reference("pass phrase", salt, 1000));
    EXPECT_EQ(key, pbkdf2_sha256("pass phrase", salt, 1000, Backend::portable));
}

TEST(Sha256CompressTest, BothBackendsHashAbc) {
    // "abc" padded to one block.
    std::uint8_t block[64] = {'a', 'b', 'c', 0x80};
    // The last 8 bytes hold the message length in bits, big-endian: 3 * 8 = 24 fits in the final
    // byte.
    block[63] = 24;
    for (Backend backend : {Backend::automatic, Backend::portable}) {
        kiv::crypto::sha256_block::State state = kiv::crypto::sha256_block::kInitialState;
        kiv::crypto::sha256_block::compress(state, block, backend);
        const kiv::crypto::sha256_block::State expected = {0xba7816bf, 0x8f01cfea, 0x414140de,
                                                           0x5dae2223, 0xb00361a3, 0x96177a9c,
                                                           0xb410ff61, 0xf20015ad};
        EXPECT_EQ(state, expected);
    }
}

TEST(Sha256CompressTest, BackendsAgreeOnRandomBlocksAndStates) {
    std::mt19937 rng(99);
    for (int i = 0; i < 2000; ++i) {
        const std::string bytes = random_bytes(rng, 64);
        kiv::crypto::sha256_block::State a;
        // The state is random too, so the backends are compared from arbitrary starting points and
        // not just the initial one.
        for (auto& word : a)
            word = static_cast<std::uint32_t>(rng());
        // Copied before the first call, because compress changes the state in place.
        kiv::crypto::sha256_block::State b = a;
        const auto* block = reinterpret_cast<const std::uint8_t*>(bytes.data());
        kiv::crypto::sha256_block::compress(a, block, Backend::automatic);
        kiv::crypto::sha256_block::compress(b, block, Backend::portable);
        ASSERT_EQ(a, b) << "block " << i;
    }
}

// Every way of deriving a pair: on two threads, interleaved on one, and the default.
class Pbkdf2PairTest : public ::testing::TestWithParam<PairStrategy> {};

INSTANTIATE_TEST_SUITE_P(Strategies, Pbkdf2PairTest,
                         ::testing::Values(PairStrategy::automatic, PairStrategy::threads,
                                           PairStrategy::one_thread),
                         [](const auto& info) {
                             switch (info.param) {
                                 case PairStrategy::threads:
                                     return std::string("Threads");
                                 case PairStrategy::one_thread:
                                     return std::string("OneThread");
                                 // Stands for automatic, the one strategy without a case of its
                                 // own.
                                 default:
                                     return std::string("Automatic");
                             }
                         });

TEST_P(Pbkdf2PairTest, EqualsTwoSingleDerivations) {
    const std::string salt_a = salt_00_to_0f();
    const std::string salt_b(16, '\x5a');
    // Longer than one block, so HMAC hashes this password before use while the other is taken as
    // it is; the two halves of the pair come to their HMAC keys in different ways.
    const std::string long_password(100, 'x');
    const auto keys = pbkdf2_sha256_pair(Pbkdf2Job{"first master password", salt_a},
                                         Pbkdf2Job{long_password, salt_b}, 5000, GetParam());
    EXPECT_EQ(keys[0], pbkdf2_sha256("first master password", salt_a, 5000));
    EXPECT_EQ(keys[1], pbkdf2_sha256(long_password, salt_b, 5000));
    EXPECT_NE(keys[0], keys[1]);
}

TEST_P(Pbkdf2PairTest, MatchesOpenSslForRandomInputs) {
    std::mt19937 rng(4711);
    std::uniform_int_distribution<std::size_t> length(0, 100);
    std::uniform_int_distribution<std::uint32_t> rounds(1, 50);
    for (int i = 0; i < 300; ++i) {
        // Lengths are drawn separately, so the two jobs can need different numbers of blocks for
        // password and salt.
        const std::string pa = random_bytes(rng, length(rng)), sa = random_bytes(rng, length(rng));
        const std::string pb = random_bytes(rng, length(rng)), sb = random_bytes(rng, length(rng));
        const std::uint32_t n = rounds(rng);
        const auto keys = pbkdf2_sha256_pair(Pbkdf2Job{pa, sa}, Pbkdf2Job{pb, sb}, n, GetParam());
        ASSERT_EQ(keys[0].view(), reference(pa, sa, n)) << "case " << i;
        ASSERT_EQ(keys[1].view(), reference(pb, sb, n)) << "case " << i;
    }
}

TEST_P(Pbkdf2PairTest, SameInputsGiveSameKeys) {
    const auto keys =
        pbkdf2_sha256_pair(Pbkdf2Job{"same", "salt"}, Pbkdf2Job{"same", "salt"}, 3, GetParam());
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(keys[0].view(), reference("same", "salt", 3));
}

TEST_P(Pbkdf2PairTest, ZeroIterationsThrows) {
    // The exception has to reach the caller on the threads strategy as well.
    EXPECT_THROW(pbkdf2_sha256_pair(Pbkdf2Job{"a", "b"}, Pbkdf2Job{"c", "d"}, 0, GetParam()),
                 std::invalid_argument);
}

TEST(Pbkdf2PairDefaultTest, ThreeArgumentFormEqualsSingles) {
    // No strategy is given, so this covers the default that callers get.
    const auto keys =
        pbkdf2_sha256_pair(Pbkdf2Job{"master", "salt-a"}, Pbkdf2Job{"ABCDE-FGHJK", "salt-b"}, 1000);
    EXPECT_EQ(keys[0].view(), reference("master", "salt-a", 1000));
    EXPECT_EQ(keys[1].view(), reference("ABCDE-FGHJK", "salt-b", 1000));
}

}  // namespace
