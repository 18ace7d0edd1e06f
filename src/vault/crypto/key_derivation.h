#pragma once

// Key derivation for the vault: PBKDF2-HMAC-SHA256 over a secret (master password or recovery
// code) and a salt gives 32 bytes; they serve both as the key-encryption key (a Fernet key) and,
// through SHA-256, as the master verifier stored in the file. One derivation per secret is enough
// for both, so callers derive once with derive_bytes and take the rest from the result.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vault/crypto/secret.h"

namespace kiv::vault {

inline constexpr std::size_t SALT_SIZE = 16;
inline constexpr std::uint32_t ITERATIONS = 390000;
inline constexpr std::size_t DERIVED_SIZE = 32;

// The 32 derived bytes of the secret's UTF-8 bytes and the salt (any length).
Secret derive_bytes(std::string_view secret, std::string_view salt);
// Two independent derivations run side by side: {first secret+salt, second secret+salt}.
std::array<Secret, 2> derive_bytes_pair(std::string_view first_secret, std::string_view first_salt,
                                        std::string_view second_secret,
                                        std::string_view second_salt);

// Key-encryption key from derived bytes: their URL-safe Base64 text (44 characters).
Secret key_from_derived(const Secret& derived);
// Master verifier from derived bytes: standard Base64 of their SHA-256 digest.
std::string verifier_from_derived(const Secret& derived);
// True when `stored` is, text for text, either the verifier of the derived bytes or the plain
// form (standard Base64 of the derived bytes themselves) that older files hold.
bool verifier_accepts(std::string_view stored, const Secret& derived);

// derive_key and hash_master each run a full derivation; the store uses the forms above.
Secret derive_key(std::string_view master, std::string_view salt);
std::string hash_master(std::string_view master, std::string_view salt);

// A fresh salt of SALT_SIZE bytes from the secure random source.
std::string new_salt();

// The data key's 44 ASCII bytes as a Fernet token under the key-encryption key.
std::string wrap_data_key(const Secret& data_key, const Secret& kek);
// The data key from a wrapping token. Throws InvalidToken when the token fails its check and
// std::invalid_argument when what it holds is no Fernet key.
Secret unwrap_data_key(std::string_view token, const Secret& kek);

}  // namespace kiv::vault
