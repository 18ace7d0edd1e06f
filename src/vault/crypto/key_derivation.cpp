#include "vault/crypto/key_derivation.h"

#include <openssl/crypto.h>

#include <stdexcept>

#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"
#include "vault/crypto/pbkdf2.h"

namespace kiv::vault {

namespace {

// Base64 text of secret bytes, handed over as a Secret; the intermediate string is wiped.
Secret encode_secret(std::string_view bytes, bool url_safe) {
    std::string text = url_safe ? crypto::b64url_encode(bytes) : crypto::b64_encode(bytes);
    Secret out(text);
    OPENSSL_cleanse(text.data(), text.size());
    return out;
}

}  // namespace

Secret derive_bytes(std::string_view secret, std::string_view salt) {
    return crypto::pbkdf2_sha256(secret, salt, ITERATIONS);
}

std::array<Secret, 2> derive_bytes_pair(std::string_view first_secret, std::string_view first_salt,
                                        std::string_view second_secret,
                                        std::string_view second_salt) {
    return crypto::pbkdf2_sha256_pair({first_secret, first_salt}, {second_secret, second_salt},
                                      ITERATIONS);
}

Secret key_from_derived(const Secret& derived) {
    return encode_secret(derived.view(), true);
}

std::string verifier_from_derived(const Secret& derived) {
    auto digest = crypto::sha256(derived.view());
    std::string text = crypto::b64_encode(
        std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
    OPENSSL_cleanse(digest.data(), digest.size());
    return text;
}

bool verifier_accepts(std::string_view stored, const Secret& derived) {
    const std::string verifier = verifier_from_derived(derived);
    const Secret plain = encode_secret(derived.view(), false);
    // Both comparisons always run, so the time taken does not tell which form matched.
    const bool verifier_form = crypto::equal_constant_time(stored, verifier);
    const bool plain_form = crypto::equal_constant_time(stored, plain.view());
    return verifier_form || plain_form;
}

Secret derive_key(std::string_view master, std::string_view salt) {
    return key_from_derived(derive_bytes(master, salt));
}

std::string hash_master(std::string_view master, std::string_view salt) {
    return verifier_from_derived(derive_bytes(master, salt));
}

std::string new_salt() {
    return crypto::random_bytes(SALT_SIZE);
}

std::string wrap_data_key(const Secret& data_key, const Secret& kek) {
    return Fernet(kek.view()).encrypt(data_key.view());
}

Secret unwrap_data_key(std::string_view token, const Secret& kek) {
    Secret data_key = Fernet(kek.view()).decrypt(token);
    Fernet check(data_key.view());  // throws std::invalid_argument for anything but a Fernet key
    (void)check;
    return data_key;
}

}  // namespace kiv::vault
