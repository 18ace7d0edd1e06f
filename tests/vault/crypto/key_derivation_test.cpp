/*
 * Fixes the vault's key derivation to known answers and checks the wrapping of one key under
 * another. A password and salt are stretched once into derived bytes, from which both the Fernet
 * key and the stored verifier text are made; the pair form does this for two inputs in order.
 * Wrapping then turns a data key into a Fernet token, which a different key encryption key must
 * not open.
 */
#include "vault/crypto/key_derivation.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"

namespace kiv::vault {
namespace {

// Built byte by byte because the first value is zero, which would end a string made from a plain
// literal.
std::string bytes_00_to_0f() {
    std::string salt;
    for (int i = 0; i < 16; ++i)
        salt.push_back(static_cast<char>(i));
    return salt;
}

TEST(KeyDerivation, ConstantsAreTheFileFormats) {
    EXPECT_EQ(SALT_SIZE, 16u);
    EXPECT_EQ(ITERATIONS, 390000u);
    EXPECT_EQ(new_salt().size(), SALT_SIZE);
    EXPECT_NE(new_salt(), new_salt());
}

// Answers computed independently with PBKDF2-HMAC-SHA256 at 390000 rounds.
TEST(KeyDerivation, DeriveKeyAndHashMasterGiveKnownAnswers) {
    const std::string ascii = "correct horse battery staple";
    EXPECT_EQ(derive_key(ascii, bytes_00_to_0f()).view(),
              "hhIECp_j9H_939pvPTuezqNaoB5MIQRcKWuS2nl2Nzw=");
    EXPECT_EQ(hash_master(ascii, bytes_00_to_0f()), "e39M/F/89vxPFGANP7cNXGETo81VqUf+iN3tPFDRqsY=");

    const std::string unicode = "パスワード🔐テスト";
    const std::string ff(16, '\xff');
    EXPECT_EQ(derive_key(unicode, ff).view(), "7J7ZUemgsd0C8jrbCeRVbvmVDK9r0zH7i82JpFY0fr4=");
    EXPECT_EQ(hash_master(unicode, ff), "wqQpFYLzoT4Pv+CJTfc9bxc5xf/QB2NTZYntmA99iW0=");

    EXPECT_EQ(derive_key("", "").view(), "-yfqh8NJ-vpOTspSXpSUQX1FX3r6Ju7LfjlAbHv7hSI=");
}

TEST(KeyDerivation, OneDerivationGivesKeyVerifierAndBothAcceptedForms) {
    // The same inputs as the known answers above, so key and verifier from one derivation must
    // equal those of derive_key and hash_master.
    const Secret derived = derive_bytes("correct horse battery staple", bytes_00_to_0f());
    ASSERT_EQ(derived.size(), DERIVED_SIZE);
    EXPECT_EQ(key_from_derived(derived).view(), "hhIECp_j9H_939pvPTuezqNaoB5MIQRcKWuS2nl2Nzw=");
    EXPECT_EQ(verifier_from_derived(derived), "e39M/F/89vxPFGANP7cNXGETo81VqUf+iN3tPFDRqsY=");

    struct Case {
        std::string stored;
        bool accepted;
    };
    // Stored text is compared as text. The plain form is the derived bytes in standard base64: the
    // same letters as the key, with / and + where the key has _ and -.
    const Case cases[] = {
        {"e39M/F/89vxPFGANP7cNXGETo81VqUf+iN3tPFDRqsY=", true},   // verifier form
        {"hhIECp/j9H/939pvPTuezqNaoB5MIQRcKWuS2nl2Nzw=", true},   // plain form
        {"hhIECp_j9H_939pvPTuezqNaoB5MIQRcKWuS2nl2Nzw=", false},  // the URL-safe key is neither
        {"e39M/F/89vxPFGANP7cNXGETo81VqUf+iN3tPFDRqsY", false},   // no padding: not the same text
        {"e39M/F/89vxPFGANP7cNXGETo81VqUf+iN3tPFDRqsY= ", false},
        {"E39M/F/89vxPFGANP7cNXGETo81VqUf+iN3tPFDRqsY=", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(verifier_accepts(c.stored, derived), c.accepted) << c.stored;
    }
}

TEST(KeyDerivation, PairEqualsTwoSingleDerivationsInOrder) {
    // The second job is the empty password and salt from the known answers, so swapped results
    // would show.
    const auto pair = derive_bytes_pair("correct horse battery staple", bytes_00_to_0f(), "", "");
    EXPECT_EQ(key_from_derived(pair[0]).view(), "hhIECp_j9H_939pvPTuezqNaoB5MIQRcKWuS2nl2Nzw=");
    EXPECT_EQ(key_from_derived(pair[1]).view(), "-yfqh8NJ-vpOTspSXpSUQX1FX3r6Ju7LfjlAbHv7hSI=");
}

TEST(KeyDerivation, WrappedDataKeyIsItsTextUnderTheKeyEncryptionKey) {
    const Secret kek = Fernet::generate_key();
    const Secret dek = Fernet::generate_key();
    const std::string token = wrap_data_key(dek, kek);
    // The token's plaintext is the 44-character text of the data key, not the bytes it encodes.
    EXPECT_EQ(Fernet(kek.view()).decrypt(token).view(), dek.view());
    EXPECT_EQ(unwrap_data_key(token, kek).view(), dek.view());
    EXPECT_NE(wrap_data_key(dek, kek), token);  // fresh IV each time
}

TEST(KeyDerivation, UnwrapRefusesWrongKeysDamageAndNonKeys) {
    const Secret kek = Fernet::generate_key();
    const Secret dek = Fernet::generate_key();
    const std::string token = wrap_data_key(dek, kek);
    EXPECT_THROW(unwrap_data_key(token, Fernet::generate_key()), InvalidToken);
    std::string damaged = token;
    // Picks a letter that differs from the one there and stays in the alphabet, so the token is
    // still readable base64.
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_THROW(unwrap_data_key(damaged, kek), InvalidToken);
    // This token is genuine for kek, so it decrypts; its content is then refused as a key, hence
    // the other exception type.
    const std::string not_a_key = Fernet(kek.view()).encrypt("just some text");
    EXPECT_THROW(unwrap_data_key(not_a_key, kek), std::invalid_argument);
}

}  // namespace
}  // namespace kiv::vault
