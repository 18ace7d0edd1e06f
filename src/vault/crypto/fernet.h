#pragma once

// Fernet tokens: version 0x80, 64-bit big-endian timestamp, 128-bit IV, AES-128-CBC with PKCS#7,
// HMAC-SHA256 over all of it, as URL-safe Base64 text. Tokens never expire here: no TTL.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vault/crypto/secret.h"

namespace kiv {

struct InvalidToken : std::runtime_error {
    InvalidToken() : std::runtime_error("invalid token") {}
};

class Fernet {
public:
    // key: 44 characters of URL-safe Base64 holding 32 bytes (signing key, then encryption key).
    // Throws std::invalid_argument for anything else.
    explicit Fernet(std::string_view key);
    ~Fernet();
    Fernet(Fernet&&) noexcept = default;
    Fernet& operator=(Fernet&&) noexcept = default;

    // A new key from the secure random source, as its 44-character text.
    static Secret generate_key();

    // Encrypts with the current time and a fresh random IV.
    std::string encrypt(std::string_view plaintext) const;
    // Encrypts with a given time and IV (known-answer tests).
    std::string encrypt_at(std::string_view plaintext, std::uint64_t timestamp,
                           const std::array<unsigned char, 16>& iv) const;
    // Checks the HMAC in constant time; throws InvalidToken on any fault. Nothing deciphered is
    // returned unless the check passed.
    Secret decrypt(std::string_view token) const;
    // The same for a token whose Base64 text was decoded beforehand (with token_bytes). A long
    // token is deciphered on this thread while a helper thread checks its HMAC.
    Secret decrypt_bytes(std::string_view data) const;

    // The bytes of a token's URL-safe Base64 text; nothing when the text is not Base64.
    static std::optional<std::string> token_bytes(std::string_view token);

private:
    static bool has_token_shape(std::string_view data);
    bool mac_matches(std::string_view data) const;
    Secret decipher(std::string_view data) const;  // AES-128-CBC of a token of the right shape

    Secret signing_key_;
    Secret encryption_key_;
};

}  // namespace kiv
