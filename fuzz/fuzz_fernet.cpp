// Fernet token decryption under a fixed key. The first byte picks the mode:
//   even: the rest is the token text as it would come from a file;
//   odd:  the rest is a token body (version, time, IV, ciphertext) that gets a valid HMAC, so
//         the fuzzer reaches the decryption and the padding check behind the signature.
// Every input is also encrypted and decrypted back.

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"

namespace {

std::string raw_key() {
    std::string k(32, '\0');
    for (int i = 0; i < 32; ++i)
        k[static_cast<std::size_t>(i)] = static_cast<char>(i * 7 + 1);
    return k;
}

const kiv::Fernet& cipher() {
    static const kiv::Fernet f(kiv::crypto::b64url_encode(raw_key()));
    return f;
}

std::string signed_token(std::string_view body) {
    const std::string key = raw_key().substr(0, 16);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int mac_len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &mac_len);
    std::string raw(body);
    raw.append(reinterpret_cast<const char*>(mac), mac_len);
    return kiv::crypto::b64url_encode(raw);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kiv;
    if (size == 0) return 0;
    const std::string_view rest = fuzz::as_text(data + 1, size - 1);
    const std::string token = (data[0] & 1) ? signed_token(rest) : std::string(rest);
    try {
        const Secret plain = cipher().decrypt(token);
        // Whatever decrypts must encrypt back to a token that decrypts to the same bytes.
        KIV_FUZZ_CHECK(cipher().decrypt(cipher().encrypt(plain.view())) == plain);
    } catch (const InvalidToken&) {
    }
    KIV_FUZZ_CHECK(cipher().decrypt(cipher().encrypt(rest)).view() == rest);

    // A key read from the input: either refused or usable.
    if (rest.size() >= 44) {
        try {
            const Fernet other(rest.substr(0, 44));
            try {
                (void)other.decrypt(rest.substr(44));
            } catch (const InvalidToken&) {
            }
        } catch (const std::invalid_argument&) {
        }
    }
    return 0;
}
