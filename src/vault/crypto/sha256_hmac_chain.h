#pragma once

#include <cstdint>

#include "vault/crypto/sha256_compress.h"

namespace kiv::crypto::sha256_block {

// An HMAC-SHA256 key reduced to the chaining states after its inner (0x36) and outer (0x5c) pad
// block. Key material: wipe after use.
struct HmacPadStates {
    State inner{};
    State outer{};
};

// One PBKDF2 output block in progress: the key's pad states, the last value U and the running
// XOR of all values, 32-byte values held as eight big-endian words. Key material: wipe after use.
struct HmacChain {
    HmacPadStates pads;
    State u{};
    State acc{};
};

// The PBKDF2 inner loop: `count` times u = HMAC(u), acc ^= u. Each HMAC costs exactly two
// compressions, the 32-byte message and its padding forming one block.
void hmac_chain(HmacChain& chain, std::uint64_t count, Backend backend = Backend::automatic);

// Two independent chains of the same length. With SHA extensions they run interleaved on the
// calling thread, which costs little more than one chain because a single chain waits on the
// latency of each round; otherwise one after the other.
void hmac_chain_pair(HmacChain& a, HmacChain& b, std::uint64_t count,
                     Backend backend = Backend::automatic);

}  // namespace kiv::crypto::sha256_block
