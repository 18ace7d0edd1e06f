#include "vault/crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>

namespace kiv::crypto {
namespace {

constexpr char STD_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char URL_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view in, const char* alphabet) {
    std::string out((in.size() + 2) / 3 * 4, '\0');
    const auto* src = reinterpret_cast<const unsigned char*>(in.data());
    char* dst = out.data();
    std::size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        const unsigned v = (src[i] << 16) | (src[i + 1] << 8) | src[i + 2];
        *dst++ = alphabet[(v >> 18) & 63];
        *dst++ = alphabet[(v >> 12) & 63];
        *dst++ = alphabet[(v >> 6) & 63];
        *dst++ = alphabet[v & 63];
    }
    const std::size_t rest = in.size() - i;
    if (rest > 0) {
        const unsigned v = (src[i] << 16) | (rest == 2 ? src[i + 1] << 8 : 0);
        *dst++ = alphabet[(v >> 18) & 63];
        *dst++ = alphabet[(v >> 12) & 63];
        *dst++ = rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        *dst++ = '=';
    }
    return out;
}

// Symbol values per byte; -1 for everything outside the alphabet ("=" included).
using DecodeTable = std::array<signed char, 256>;

constexpr DecodeTable make_table(const char* alphabet) {
    DecodeTable t{};
    for (auto& v : t)
        v = -1;
    for (int k = 0; k < 64; ++k)
        t[static_cast<unsigned char>(alphabet[k])] = static_cast<signed char>(k);
    return t;
}

constexpr DecodeTable STD_TABLE = make_table(STD_ALPHABET);
constexpr DecodeTable URL_TABLE = make_table(URL_ALPHABET);

std::optional<std::string> decode(std::string_view in, const DecodeTable& table) {
    if (in.size() % 4 != 0) return std::nullopt;
    if (in.empty()) return std::string();
    std::size_t pad = 0;
    if (in.back() == '=') ++pad;
    if (in[in.size() - 2] == '=') ++pad;
    std::string out(in.size() / 4 * 3 - pad, '\0');
    const auto* src = reinterpret_cast<const unsigned char*>(in.data());
    char* dst = out.data();
    const std::size_t full = in.size() - (pad ? 4 : 0);
    int bad = 0;
    std::size_t i = 0;
    for (; i < full; i += 4) {
        const int a = table[src[i]], b = table[src[i + 1]], c = table[src[i + 2]],
                  d = table[src[i + 3]];
        bad |= a | b | c | d;
        const unsigned v = (static_cast<unsigned>(a) << 18) | (static_cast<unsigned>(b) << 12) |
                           (static_cast<unsigned>(c) << 6) | static_cast<unsigned>(d);
        *dst++ = static_cast<char>(v >> 16);
        *dst++ = static_cast<char>(v >> 8);
        *dst++ = static_cast<char>(v);
    }
    if (bad < 0) return std::nullopt;
    if (pad) {
        const int a = table[src[i]], b = table[src[i + 1]];
        const int c = pad == 1 ? table[src[i + 2]] : 0;
        if ((a | b | c) < 0) return std::nullopt;
        const unsigned v = (static_cast<unsigned>(a) << 18) | (static_cast<unsigned>(b) << 12) |
                           (static_cast<unsigned>(c) << 6);
        *dst++ = static_cast<char>(v >> 16);
        if (pad == 1) *dst++ = static_cast<char>(v >> 8);
    }
    return out;
}

}  // namespace

std::string b64_encode(std::string_view bytes) {
    return encode(bytes, STD_ALPHABET);
}
std::string b64url_encode(std::string_view bytes) {
    return encode(bytes, URL_ALPHABET);
}
std::optional<std::string> b64_decode(std::string_view text) {
    return decode(text, STD_TABLE);
}
std::optional<std::string> b64url_decode(std::string_view text) {
    return decode(text, URL_TABLE);
}

std::string random_bytes(std::size_t n) {
    std::string out(n, '\0');
    if (n > 0 &&
        RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) {
        throw CryptoError("the secure random source failed");
    }
    return out;
}

std::uint32_t random_below(std::uint32_t bound) {
    if (bound == 0) throw std::invalid_argument("random_below(0)");
    // Rejection sampling: draws above the largest multiple of bound are thrown away.
    const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % bound + 1) % bound;
    for (;;) {
        std::uint32_t v = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1) {
            throw CryptoError("the secure random source failed");
        }
        if (v <= limit) return v % bound;
    }
}

std::array<unsigned char, 32> sha256(std::string_view bytes) {
    std::array<unsigned char, 32> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

std::string sha256_hex(std::string_view bytes) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (const unsigned char byte : sha256(bytes)) {
        out.push_back(HEX[byte >> 4]);
        out.push_back(HEX[byte & 0x0f]);
    }
    return out;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace kiv::crypto
