/*
 * Creates recovery codes and brings typed ones into the same grouped form, so a generated code
 * passes through normalisation unchanged.
 */
#include "vault/crypto/recovery_code.h"

#include <openssl/crypto.h>

#include <string>

#include "base/text.h"
#include "vault/crypto/crypto.h"

namespace kiv::vault {

static_assert(RECOVERY_CODE_ALPHABET.size() == 32);

Secret generate_recovery_code() {
    Secret code;
    // Reserving 4 * (5 + 1) = 24 bytes covers the 20 symbols and 3 hyphens, so no append has to
    // move the code to another buffer and leave a copy behind.
    code.reserve(RECOVERY_CODE_GROUPS * (RECOVERY_CODE_GROUP_LEN + 1));
    for (int group = 0; group < RECOVERY_CODE_GROUPS; ++group) {
        if (group > 0) code.append("-");
        for (int i = 0; i < RECOVERY_CODE_GROUP_LEN; ++i) {
            const auto index = crypto::random_below(RECOVERY_CODE_ALPHABET.size());
            code.append(RECOVERY_CODE_ALPHABET.substr(index, 1));
        }
    }
    return code;
}

Secret normalize_recovery_code(std::string_view code) {
    std::string upper = text::to_upper(code);
    Secret out;
    out.reserve(upper.size() + upper.size() / RECOVERY_CODE_GROUP_LEN + 1);
    int symbols = 0;
    // Every alphabet symbol is ASCII, and no byte of a multi-byte UTF-8 sequence is, so a byte-wise
    // filter keeps exactly the alphabet characters.
    for (const char c : upper) {
        if (RECOVERY_CODE_ALPHABET.find(c) == std::string_view::npos) continue;
        // The hyphen goes in just before symbol 6, 11 and so on, so none trails: "ab-cde fgh"
        // gives "ABCDE-FGH".
        if (symbols > 0 && symbols % RECOVERY_CODE_GROUP_LEN == 0) out.append("-");
        out.append(std::string_view(&c, 1));
        ++symbols;
    }
    // Unlike Secret, a plain std::string does not wipe itself.
    OPENSSL_cleanse(upper.data(), upper.size());
    return out;
}

}  // namespace kiv::vault
