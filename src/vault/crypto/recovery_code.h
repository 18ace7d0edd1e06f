#pragma once

// Recovery codes: four groups of five symbols from a 32-symbol alphabet without look-alikes,
// joined by "-" (23 characters, about 100 bits of randomness).

#include <string_view>

#include "vault/crypto/secret.h"

namespace kiv::vault {

inline constexpr std::string_view RECOVERY_CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr int RECOVERY_CODE_GROUPS = 4;
inline constexpr int RECOVERY_CODE_GROUP_LEN = 5;

// A new code, every symbol drawn uniformly from the secure random source.
Secret generate_recovery_code();

// The form that enters the derivation: full Unicode upper case, every character outside the
// alphabet dropped, the rest regrouped by five from the left and joined with "-". An empty
// input, or one without alphabet symbols, gives "".
Secret normalize_recovery_code(std::string_view code);

}  // namespace kiv::vault
