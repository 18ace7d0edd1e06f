#pragma once

// Two-step verification codes (TOTP, RFC 6238) for logins: the key as sites show it (Base32,
// RFC 4648) or as an `otpauth://totp/...` URI, and the code it gives at a time. A login keeps its
// key in the member `totp` as an otpauth URI; the key bytes live in a Secret and are wiped after
// use.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vault/crypto/secret.h"

namespace kiv::totp {

// The entry member that holds a login's key (an otpauth://totp URI), written just before
// `updated` and only when the login has one.
inline constexpr std::string_view MEMBER = "totp";

// The shortest key read: 80 bits, 16 Base32 characters (RFC 4226 asks for 128 bits and sites give
// 80 or more). A shorter one is what is left of a paste that broke off.
inline constexpr std::size_t MIN_KEY_BYTES = 10;

enum class Algorithm { sha1, sha256, sha512 };

struct Parameters {
    Secret key;  // the key bytes (Base32-decoded)
    std::string issuer;
    std::string account;
    Algorithm algorithm = Algorithm::sha1;
    int digits = 6;   // 6 or 8
    int period = 30;  // seconds, 1 or more
};

// RFC 4648 Base32 as sites show it: letters of either case, spaces (and hyphens) between groups
// ignored, with or without "=" padding. Nothing when it is not Base32 or empty.
std::optional<Secret> decode_base32(std::string_view text);
// RFC 4648 Base32 with padding, upper case.
std::string encode_base32(std::string_view bytes);

// Reads what the user typed or pasted, or what a QR code holds: an `otpauth://totp/LABEL?...`
// URI (percent-encoding decoded; issuer from the parameter, else from "Issuer:" in the label; a
// label naming another issuer than the parameter is the account whole; unknown parameters
// ignored) or a bare Base32 key (SHA1, 6 digits, 30 s). Nothing for `otpauth://hotp`, a missing
// or non-Base32 secret, a key shorter than MIN_KEY_BYTES, or parameters out of range.
std::optional<Parameters> parse(std::string_view text);

// The otpauth://totp URI stored in the entry for these parameters (secret in Base32 without
// padding; issuer, algorithm, digits and period written only when they differ from the
// defaults, issuer always when known).
Secret to_uri(const Parameters& p);

// The code at `unix_seconds` as its digits ("123456"), computed with OpenSSL's HMAC.
Secret code_at(const Parameters& p, std::int64_t unix_seconds);
// Seconds until the code at `unix_seconds` changes (1..period).
int seconds_left(const Parameters& p, std::int64_t unix_seconds);

}  // namespace kiv::totp
