#pragma once

// Generator options for random characters, built from a class mask (1 upper, 2 lower, 4 digits,
// 8 symbols): the tables of the generator and check-up tests go through every mask.

#include "vault/passwords/password_generator.h"

namespace kiv::test {

inline GeneratorOptions character_options(unsigned classes, int length, bool exclude_ambiguous) {
    GeneratorOptions o;
    o.length = length;
    o.upper = classes & 1;
    o.lower = classes & 2;
    o.digits = classes & 4;
    o.symbols = classes & 8;
    o.exclude_ambiguous = exclude_ambiguous;
    return o;
}

}  // namespace kiv::test
