#pragma once

// Random texts for the benchmarks' made-up entries, reproducible from the generator's seed.

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace kiv::bench {

inline std::string random_text(std::mt19937& rng, std::size_t length, std::string_view alphabet) {
    std::string s(length, ' ');
    for (char& c : s)
        c = alphabet[rng() % alphabet.size()];
    return s;
}

}  // namespace kiv::bench
