#pragma once

#include <array>
#include <cstdint>

namespace kiv::crypto::sha256_block {

// Which SHA-256 compression to use. `automatic` takes the CPU's SHA extensions when present and
// the portable code otherwise; `portable` forces the portable code (tests, benchmarks).
enum class Backend { automatic, portable };

// Chaining state: the eight words a..h.
using State = std::array<std::uint32_t, 8>;

inline constexpr State kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// True when this CPU runs the SHA extension instructions (x86 SHA-NI with SSE4.1).
bool cpu_has_sha_extensions();

// True when `backend` resolves to the SHA extension code on this CPU.
bool uses_sha_extensions(Backend backend);

// One SHA-256 compression of a 64-byte block into `state`.
void compress(State& state, const std::uint8_t* block, Backend backend = Backend::automatic);

}  // namespace kiv::crypto::sha256_block
