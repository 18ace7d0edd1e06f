#pragma once

// The member names of a JSON object, in their order.

#include <string>
#include <vector>

#include "vault/model/json_text.h"

namespace kiv::test {

inline std::vector<std::string> keys_of(const Json& j) {
    std::vector<std::string> out;
    for (const auto& [k, v] : j.items())
        out.push_back(k);
    return out;
}

}  // namespace kiv::test
