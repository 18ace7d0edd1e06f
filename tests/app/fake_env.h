#pragma once

// An environment for compute_paths (app/paths.h) made of a fixed table of UTF-8 values.

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "app/paths.h"

namespace kiv::app::test_support {

using EnvTable = std::map<std::string, std::string>;

inline EnvGetter fake_env(EnvTable vars) {
    return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace kiv::app::test_support
