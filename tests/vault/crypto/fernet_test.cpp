/*
 * Tests Fernet tokens against vectors read from the test data folder and against tokens made on
 * the spot. The generate vectors fix secret, time and IV, so encryption can be compared text for
 * text; the other tests use fresh keys and check that decrypting gives the input back. Damaged and
 * shortened tokens, wrong keys and malformed keys must each end in an exception.
 */
#include "vault/crypto/fernet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <stdexcept>

#include "vault/crypto/crypto.h"
#include "vault/model/json_text.h"

namespace kiv {
namespace {

// Throws when the file is missing, so a wrong path fails the test by name instead of leaving a
// loop with nothing to check.
Json load_vectors(const std::string& name) {
    const std::string path = std::string(KIV_TESTDATA_DIR) + "/fernet/" + name;
    std::ifstream in(path);
    if (!in) throw std::runtime_error("test vectors not found: " + path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return json_text::parse(text);
}

TEST(Fernet, ReproducesTheGenerateVectorsExactly) {
    const Json cases = load_vectors("generate.json");
    // An empty list would let the loop pass without comparing anything.
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        std::array<unsigned char, 16> iv{};
        for (std::size_t i = 0; i < 16; ++i)
            iv[i] = c["iv"][i].get<unsigned char>();
        // "1985-10-26T01:20:00-07:00" is 499162800 seconds after the epoch.
        ASSERT_EQ(c["now"], "1985-10-26T01:20:00-07:00");
        const Fernet f(c["secret"].get<std::string>());
        EXPECT_EQ(f.encrypt_at(c["src"].get<std::string>(), 499162800, iv), c["token"]);
    }
}

TEST(Fernet, DecryptsTheVerifyVectorsWithoutAnyTimeLimit) {
    for (const auto& c : load_vectors("verify.json")) {
        const Fernet f(c["secret"].get<std::string>());
        EXPECT_EQ(f.decrypt(c["token"].get<std::string>()).view(), c["src"]);
    }
}

TEST(Fernet, RejectsEveryInvalidVectorExceptTheTimeDependentOnes) {
    // Tokens here never expire, so the two cases that fail only by age or clock skew decrypt.
    const std::set<std::string> time_only = {"far-future TS (unacceptable clock skew)",
                                             "expired TTL"};
    int rejected = 0;
    for (const auto& c : load_vectors("invalid.json")) {
        const Fernet f(c["secret"].get<std::string>());
        const std::string desc = c["desc"];
        if (time_only.contains(desc)) {
            EXPECT_NO_THROW(f.decrypt(c["token"].get<std::string>())) << desc;
        } else {
            EXPECT_THROW(f.decrypt(c["token"].get<std::string>()), InvalidToken) << desc;
            ++rejected;
        }
    }
    // Shows that the vectors were really read and that no further one slipped into the time_only
    // branch.
    EXPECT_EQ(rejected, 6);
}

TEST(Fernet, AnyFlippedByteOrWrongKeyIsRejected) {
    const Fernet f(Fernet::generate_key().view());
    const std::string token = f.encrypt("秘密のメモ\n");
    // The damage is done to the decoded bytes, which are then encoded again, so the text stays
    // proper base64 and the refusal has to come from the token check.
    std::string raw = *crypto::b64url_decode(token);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string damaged = raw;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        EXPECT_THROW(f.decrypt(crypto::b64url_encode(damaged)), InvalidToken) << "byte " << i;
    }
    const Fernet other(Fernet::generate_key().view());
    EXPECT_THROW(other.decrypt(token), InvalidToken);
    // Four characters fewer keep the length a multiple of four, so the text is still shaped like
    // base64 and the token itself is what is wrong.
    EXPECT_THROW(f.decrypt(token.substr(0, token.size() - 4)), InvalidToken);
    EXPECT_THROW(f.decrypt(""), InvalidToken);
}

TEST(Fernet, RoundTripsAndUsesAFreshIvEachTime) {
    const Fernet f(Fernet::generate_key().view());
    // Padding fills up to 16 byte blocks: 15 bytes take one byte of it, while 0 and 16 take a
    // whole block. The zero bytes show that the length, not a terminator, ends the text.
    for (const std::string& plain :
         {std::string(), std::string(15, 'a'), std::string(16, 'b'), std::string(1000, '\0')}) {
        const std::string a = f.encrypt(plain);
        const std::string b = f.encrypt(plain);
        EXPECT_NE(a, b);
        EXPECT_EQ(f.decrypt(a).view(), plain);
    }
}

TEST(Fernet, RefusesKeysThatAreNot32UrlSafeBytes) {
    for (const std::string key : {"", "short", "cw/0x689RpI+jtRR7oE8h/eQsKImvJapLeSbXpwF4e4=",
                                  "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4"}) {
        EXPECT_THROW(Fernet f(key), std::invalid_argument) << key;
    }
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

// A long token is deciphered while its HMAC is checked on a helper thread: a damaged byte anywhere
// (header, IV, ciphertext, padding block, HMAC) is still refused, and an intact one decrypts.
TEST(Fernet, LongTokenCheckedBesideDecipheringRefusesEveryDamage) {
    const Fernet f(Fernet::generate_key().view());
    // 300 * 1024 bytes are whole 16 byte blocks, so the padding becomes a block of its own at the
    // end.
    std::string plain(300 * 1024, '\0');
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>('a' + i % 26);
    const std::string raw = *crypto::b64url_decode(f.encrypt(plain));
    EXPECT_EQ(f.decrypt_bytes(raw).view(), plain);
    // A token is version (1 byte), time (8), IV (16), ciphertext and HMAC (32). So 0 is the
    // version, 5 the time, 12 the IV and 40 ciphertext. The last 48 bytes are the padding block
    // and the HMAC, which puts size - 40 and size - 33 in the padding and size - 1 in the HMAC.
    for (const std::size_t at :
         {std::size_t{0}, std::size_t{5}, std::size_t{12}, std::size_t{40}, raw.size() / 2,
          raw.size() - 40, raw.size() - 33, raw.size() - 1}) {
        std::string damaged = raw;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        EXPECT_THROW(f.decrypt_bytes(damaged), InvalidToken) << "byte " << at;
    }
    const Fernet other(Fernet::generate_key().view());
    EXPECT_THROW(other.decrypt_bytes(raw), InvalidToken);
    // With 16 bytes gone the rest still divides into whole blocks and a 32 byte tail, so the
    // length gives nothing away and the HMAC has to tell.
    EXPECT_THROW(f.decrypt_bytes(raw.substr(0, raw.size() - 16)), InvalidToken);
}

}  // namespace
}  // namespace kiv
