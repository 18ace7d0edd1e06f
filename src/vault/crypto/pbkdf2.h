#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "vault/crypto/secret.h"
#include "vault/crypto/sha256_compress.h"

namespace kiv::crypto {

// PBKDF2 with HMAC-SHA256 as its pseudo-random function; 32 bytes of output.
Secret pbkdf2_sha256(std::string_view password, std::string_view salt, std::uint32_t iterations);

// As pbkdf2_sha256, with the SHA-256 compression chosen by the caller; tests and benchmarks use
// it to run the portable code on a CPU that has SHA extensions.
Secret pbkdf2_sha256(std::string_view password, std::string_view salt, std::uint32_t iterations,
                     sha256_block::Backend backend);

}  // namespace kiv::crypto

namespace kiv::crypto {

struct Pbkdf2Job {
    std::string_view password;
    std::string_view salt;
};

// Two independent derivations with the same iteration count, run side by side where the machine
// allows, so the caller waits about as long as for one.
std::array<Secret, 2> pbkdf2_sha256_pair(const Pbkdf2Job& a, const Pbkdf2Job& b,
                                         std::uint32_t iterations);

// How a pair is derived. `threads`: the second job on a thread of its own. `one_thread`: both on
// the calling thread, interleaved round by round when the CPU has SHA extensions (a single chain
// leaves the SHA unit waiting on each round's result, so the second chain adds only about a fifth
// to the wait, whatever else the machine is doing), else one after the other. `automatic`:
// threads when the machine has two or more hardware threads (on an idle machine the pair then
// costs what one derivation costs), otherwise one_thread. When no thread can be started, the
// two run one after the other.
enum class PairStrategy { automatic, threads, one_thread };

std::array<Secret, 2> pbkdf2_sha256_pair(const Pbkdf2Job& a, const Pbkdf2Job& b,
                                         std::uint32_t iterations, PairStrategy strategy);

}  // namespace kiv::crypto
