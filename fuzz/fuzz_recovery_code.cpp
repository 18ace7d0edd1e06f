// Recovery code normalisation: any text, valid UTF-8 or not.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "vault/crypto/recovery_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kiv;
    const Secret normal = vault::normalize_recovery_code(fuzz::as_text(data, size));
    const std::string_view text = normal.view();
    // Groups of five alphabet symbols joined by "-", the last one possibly shorter.
    std::size_t group = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '-') {
            KIV_FUZZ_CHECK(group == vault::RECOVERY_CODE_GROUP_LEN);
            KIV_FUZZ_CHECK(i + 1 < text.size());
            group = 0;
            continue;
        }
        KIV_FUZZ_CHECK(vault::RECOVERY_CODE_ALPHABET.find(text[i]) != std::string_view::npos);
        ++group;
        KIV_FUZZ_CHECK(group <= vault::RECOVERY_CODE_GROUP_LEN);
    }
    // The normal form is a fixed point.
    KIV_FUZZ_CHECK(vault::normalize_recovery_code(text) == normal);
    return 0;
}
