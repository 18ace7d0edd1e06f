#pragma once

// Primitive building blocks: Base64, random bytes, SHA-256, constant-time comparison.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vault/crypto/secret.h"

namespace kiv::crypto {

struct CryptoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// RFC 4648 section 4 ("+", "/") and section 5 ("-", "_"), always with "=" padding.
std::string b64_encode(std::string_view bytes);
std::string b64url_encode(std::string_view bytes);
// Strict decoding: padding required, no characters outside the alphabet. Nothing on failure.
std::optional<std::string> b64_decode(std::string_view text);
std::optional<std::string> b64url_decode(std::string_view text);

// Bytes from the cryptographically secure random source. Throws CryptoError when it fails.
std::string random_bytes(std::size_t n);
// A uniform number in [0, bound) from the secure source, without modulo bias.
std::uint32_t random_below(std::uint32_t bound);

std::array<unsigned char, 32> sha256(std::string_view bytes);
// The SHA-256 of the bytes in lower-case hex (64 characters).
std::string sha256_hex(std::string_view bytes);

// Constant-time comparison of two byte strings of equal length (false when lengths differ).
bool equal_constant_time(std::string_view a, std::string_view b);

}  // namespace kiv::crypto
