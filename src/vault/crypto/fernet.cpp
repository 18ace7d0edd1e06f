#include "vault/crypto/fernet.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <ctime>
#include <memory>
#include <stdexcept>

#include "base/run_beside.h"
#include "vault/crypto/crypto.h"

namespace kiv {
namespace {

constexpr unsigned char VERSION = 0x80;
constexpr std::size_t HEADER_SIZE = 1 + 8 + 16;
constexpr std::size_t MAC_SIZE = 32;
constexpr std::size_t BLOCK = 16;
// From this size on the HMAC is checked on a helper thread: below it a thread costs more than it
// saves.
constexpr std::size_t CHECK_BESIDE_MIN_SIZE = 64 * 1024;

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

const unsigned char* bytes_of(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

std::array<unsigned char, 32> hmac_sha256(const Secret& key, std::string_view data) {
    std::array<unsigned char, 32> mac{};
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytes_of(data), data.size(),
              mac.data(), &len) ||
        len != mac.size()) {
        throw std::runtime_error("HMAC-SHA256 failed");
    }
    return mac;
}

}  // namespace

Fernet::Fernet(std::string_view key) {
    std::optional<std::string> raw = crypto::b64url_decode(key);
    if (!raw || raw->size() != 32) {
        if (raw) OPENSSL_cleanse(raw->data(), raw->size());
        throw std::invalid_argument("Fernet key must be 32 url-safe base64-encoded bytes");
    }
    signing_key_ = Secret(raw->data(), 16);
    encryption_key_ = Secret(raw->data() + 16, 16);
    OPENSSL_cleanse(raw->data(), raw->size());
}

Fernet::~Fernet() = default;

Secret Fernet::generate_key() {
    std::string raw = crypto::random_bytes(32);
    Secret key(crypto::b64url_encode(raw));
    OPENSSL_cleanse(raw.data(), raw.size());
    return key;
}

std::string Fernet::encrypt(std::string_view plaintext) const {
    std::array<unsigned char, 16> iv{};
    const std::string random_iv = crypto::random_bytes(iv.size());
    std::copy(random_iv.begin(), random_iv.end(), iv.begin());
    return encrypt_at(plaintext, static_cast<std::uint64_t>(std::time(nullptr)), iv);
}

std::string Fernet::encrypt_at(std::string_view plaintext, std::uint64_t timestamp,
                               const std::array<unsigned char, 16>& iv) const {
    std::string token;
    token.reserve(HEADER_SIZE + plaintext.size() + BLOCK + MAC_SIZE);
    token += static_cast<char>(VERSION);
    for (int shift = 56; shift >= 0; shift -= 8) {
        token += static_cast<char>((timestamp >> shift) & 0xFF);
    }
    token.append(reinterpret_cast<const char*>(iv.data()), iv.size());

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                                   bytes_of(encryption_key_.view()), iv.data()) != 1) {
        throw std::runtime_error("AES-128-CBC initialisation failed");
    }
    const std::size_t start = token.size();
    token.resize(start + plaintext.size() + BLOCK);
    int out1 = 0;
    int out2 = 0;
    auto* out = reinterpret_cast<unsigned char*>(token.data() + start);
    if (EVP_EncryptUpdate(ctx.get(), out, &out1, bytes_of(plaintext),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + out1, &out2) != 1) {
        throw std::runtime_error("AES-128-CBC encryption failed");
    }
    token.resize(start + static_cast<std::size_t>(out1 + out2));

    const auto mac = hmac_sha256(signing_key_, token);
    token.append(reinterpret_cast<const char*>(mac.data()), mac.size());
    return crypto::b64url_encode(token);
}

std::optional<std::string> Fernet::token_bytes(std::string_view token) {
    return crypto::b64url_decode(token);
}

Secret Fernet::decrypt(std::string_view token) const {
    const std::optional<std::string> data = token_bytes(token);
    if (!data) throw InvalidToken();
    return decrypt_bytes(*data);
}

Secret Fernet::decrypt_bytes(std::string_view data) const {
    if (!has_token_shape(data)) throw InvalidToken();
    if (data.size() < CHECK_BESIDE_MIN_SIZE) {
        if (!mac_matches(data)) throw InvalidToken();
        return decipher(data);
    }
    // Both passes read the whole token: on two cores the check costs about nothing more than the
    // deciphering. The plaintext leaves only after the check passed.
    bool authentic = false;
    Secret plain;
    run_beside([&] { authentic = mac_matches(data); }, [&] { plain = decipher(data); });
    if (!authentic) throw InvalidToken();
    return plain;
}

bool Fernet::has_token_shape(std::string_view data) {
    return data.size() >= HEADER_SIZE + BLOCK + MAC_SIZE &&
           static_cast<unsigned char>(data[0]) == VERSION &&
           (data.size() - HEADER_SIZE - MAC_SIZE) % BLOCK == 0;
}

bool Fernet::mac_matches(std::string_view data) const {
    const std::string_view signed_part(data.data(), data.size() - MAC_SIZE);
    const auto expected = hmac_sha256(signing_key_, signed_part);
    return CRYPTO_memcmp(expected.data(), data.data() + signed_part.size(), MAC_SIZE) == 0;
}

Secret Fernet::decipher(std::string_view data) const {
    const std::string_view signed_part(data.data(), data.size() - MAC_SIZE);
    const std::string_view ciphertext = signed_part.substr(HEADER_SIZE);
    const auto* iv = bytes_of(signed_part.substr(9, 16));

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                                   bytes_of(encryption_key_.view()), iv) != 1) {
        throw std::runtime_error("AES-128-CBC initialisation failed");
    }
    Secret plain;
    plain.resize(ciphertext.size() + BLOCK);
    int out1 = 0;
    int out2 = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    if (EVP_DecryptUpdate(ctx.get(), out, &out1, bytes_of(ciphertext),
                          static_cast<int>(ciphertext.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + out1, &out2) != 1) {
        throw InvalidToken();  // bad padding; the partial plaintext is wiped with `plain`
    }
    plain.resize(static_cast<std::size_t>(out1 + out2));
    return plain;
}

}  // namespace kiv
