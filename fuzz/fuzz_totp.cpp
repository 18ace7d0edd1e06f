// Two-step keys: any text read as a key or an otpauth URI. What reads comes back through its URI
// unchanged, and gives codes of its digits at any time.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "fuzz_support.h"
#include "vault/totp/totp.h"

namespace {

bool same(const kiv::totp::Parameters& a, const kiv::totp::Parameters& b) {
    return a.key == b.key && a.issuer == b.issuer && a.account == b.account &&
           a.algorithm == b.algorithm && a.digits == b.digits && a.period == b.period;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kiv;
    const std::optional<totp::Parameters> p = totp::parse(fuzz::as_text(data, size));
    if (!p) return 0;
    KIV_FUZZ_CHECK(!p->key.empty());
    KIV_FUZZ_CHECK(p->digits == 6 || p->digits == 8);
    KIV_FUZZ_CHECK(p->period >= 1);

    // The stored URI reads back as the same key, and is its own normal form.
    const Secret uri = totp::to_uri(*p);
    const std::optional<totp::Parameters> back = totp::parse(uri.view());
    KIV_FUZZ_CHECK(back.has_value());
    KIV_FUZZ_CHECK(same(*back, *p));
    KIV_FUZZ_CHECK(totp::to_uri(*back) == uri);
    const std::optional<Secret> key = totp::decode_base32(totp::encode_base32(p->key.view()));
    KIV_FUZZ_CHECK(key.has_value() && *key == p->key);

    for (const std::int64_t t :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1111111109},
          std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        const Secret code = totp::code_at(*p, t);
        KIV_FUZZ_CHECK(code.size() == static_cast<std::size_t>(p->digits));
        for (const char c : code.view())
            KIV_FUZZ_CHECK(c >= '0' && c <= '9');
        const int left = totp::seconds_left(*p, t);
        KIV_FUZZ_CHECK(left >= 1 && left <= p->period);
    }
    return 0;
}
