#include "vault/fernet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "vault/crypto.h"
#include "vault/json_text.h"

namespace kiv {
namespace {

Json load_vectors(const std::string& name) {
    std::ifstream in(std::string(KIV_TESTDATA_DIR) + "/fernet/" + name);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return json_text::parse(text);
}

TEST(Fernet, ReproducesTheGenerateVectorsExactly) {
    const Json cases = load_vectors("generate.json");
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
    EXPECT_EQ(rejected, 6);
}

TEST(Fernet, AnyFlippedByteOrWrongKeyIsRejected) {
    const Fernet f(Fernet::generate_key().view());
    const std::string token = f.encrypt("秘密のメモ\n");
    std::string raw = *crypto::b64url_decode(token);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string damaged = raw;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        EXPECT_THROW(f.decrypt(crypto::b64url_encode(damaged)), InvalidToken) << "byte " << i;
    }
    const Fernet other(Fernet::generate_key().view());
    EXPECT_THROW(other.decrypt(token), InvalidToken);
    EXPECT_THROW(f.decrypt(token.substr(0, token.size() - 4)), InvalidToken);
    EXPECT_THROW(f.decrypt(""), InvalidToken);
}

TEST(Fernet, RoundTripsAndUsesAFreshIvEachTime) {
    const Fernet f(Fernet::generate_key().view());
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

// Reading while the HMAC is checked: every public vector and every damaged token give the same
// answer as decrypt(); a reader's own error passes only for an authentic token.
TEST(Fernet, ReadingWhileCheckingAgreesWithDecrypt) {
    const auto outcome_of_decrypt = [](const Fernet& f, const std::string& token) {
        try {
            return "text:" + std::string(f.decrypt(token).view());
        } catch (const InvalidToken&) {
            return std::string("invalid");
        }
    };
    const auto outcome_of_reading = [](const Fernet& f, const std::string& token) {
        const auto data = Fernet::token_bytes(token);
        if (!data) return std::string("invalid");
        std::string seen;
        try {
            f.decrypt_bytes_reading(*data, [&](const Secret& plain) { seen = plain.view(); });
            return "text:" + seen;
        } catch (const InvalidToken&) {
            return std::string("invalid");
        }
    };
    int cases = 0;
    for (const char* file : {"verify.json", "invalid.json"}) {
        for (const auto& c : load_vectors(file)) {
            const Fernet f(c["secret"].get<std::string>());
            const std::string token = c["token"];
            EXPECT_EQ(outcome_of_reading(f, token), outcome_of_decrypt(f, token)) << c["desc"];
            ++cases;
        }
    }
    const Fernet f(Fernet::generate_key().view());
    const std::string token = f.encrypt("秘密のメモ");
    const std::string raw = *crypto::b64url_decode(token);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string damaged = raw;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x80);
        const std::string text = crypto::b64url_encode(damaged);
        EXPECT_EQ(outcome_of_reading(f, text), "invalid") << "byte " << i;
        ++cases;
    }
    EXPECT_GT(cases, 50);

    struct ReaderFailed {};
    const auto failing_reader = [](const Secret&) { throw ReaderFailed{}; };
    EXPECT_THROW(f.decrypt_bytes_reading(raw, failing_reader), ReaderFailed);
    std::string forged = raw;
    forged.back() = static_cast<char>(forged.back() ^ 1);
    EXPECT_THROW(f.decrypt_bytes_reading(forged, failing_reader), InvalidToken);
}

}  // namespace
}  // namespace kiv
