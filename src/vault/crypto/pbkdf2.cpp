#include "vault/crypto/pbkdf2.h"

#include <openssl/crypto.h>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/run_beside.h"
#include "vault/crypto/sha256_hmac_chain.h"

namespace kiv::crypto {

namespace {

constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kDigestSize = 32;

using sha256_block::Backend;
using sha256_block::State;

void store_be32(std::uint32_t word, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(word >> 24);
    out[1] = static_cast<std::uint8_t>(word >> 16);
    out[2] = static_cast<std::uint8_t>(word >> 8);
    out[3] = static_cast<std::uint8_t>(word);
}

void state_to_bytes(const State& state, std::uint8_t* out) {
    for (std::size_t i = 0; i < state.size(); ++i)
        store_be32(state[i], out + 4 * i);
}

// Continues a SHA-256 run from `state`, which has already absorbed `prior_bytes` (a multiple of
// the block size), over first || second, and finishes it with the padding. The message is laid
// out once in a buffer of its final size so no copy of it is left behind by a reallocation.
State finish_hash(State state, std::uint64_t prior_bytes, std::string_view first,
                  std::string_view second, Backend backend) {
    const std::size_t length = first.size() + second.size();
    const std::size_t padded = (length + 9 + kBlockSize - 1) / kBlockSize * kBlockSize;
    std::vector<std::uint8_t> message(padded, 0);
    if (!first.empty()) std::memcpy(message.data(), first.data(), first.size());
    if (!second.empty()) std::memcpy(message.data() + first.size(), second.data(), second.size());
    message[length] = 0x80;
    const std::uint64_t bits = (prior_bytes + length) * 8;
    store_be32(static_cast<std::uint32_t>(bits >> 32), message.data() + padded - 8);
    store_be32(static_cast<std::uint32_t>(bits), message.data() + padded - 4);
    for (std::size_t offset = 0; offset < padded; offset += kBlockSize) {
        sha256_block::compress(state, message.data() + offset, backend);
    }
    OPENSSL_cleanse(message.data(), message.size());
    const State digest = state;
    OPENSSL_cleanse(state.data(), sizeof(State));
    return digest;
}

std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The HMAC key is the password itself, or its SHA-256 digest when it is longer than a block,
// zero-padded to one block; the pad states are the compressions of key ^ 0x36 and key ^ 0x5c.
sha256_block::HmacPadStates pad_states(std::string_view password, Backend backend) {
    std::uint8_t key[kBlockSize] = {};
    if (password.size() > kBlockSize) {
        State digest = finish_hash(sha256_block::kInitialState, 0, password, {}, backend);
        state_to_bytes(digest, key);
        OPENSSL_cleanse(digest.data(), sizeof(State));
    } else if (!password.empty()) {
        std::memcpy(key, password.data(), password.size());
    }
    std::uint8_t block[kBlockSize];
    sha256_block::HmacPadStates pads{sha256_block::kInitialState, sha256_block::kInitialState};
    for (std::size_t i = 0; i < kBlockSize; ++i)
        block[i] = key[i] ^ 0x36;
    sha256_block::compress(pads.inner, block, backend);
    for (std::size_t i = 0; i < kBlockSize; ++i)
        block[i] = key[i] ^ 0x5c;
    sha256_block::compress(pads.outer, block, backend);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(key, sizeof key);
    return pads;
}

// The chain after its first value: U1 = HMAC(salt || INT(1)), the accumulator set to U1. Only
// block 1 is ever needed: 32 bytes of output are exactly one digest.
sha256_block::HmacChain start_chain(std::string_view password, std::string_view salt,
                                    Backend backend) {
    static constexpr std::uint8_t kBlockIndex[4] = {0, 0, 0, 1};
    sha256_block::HmacChain chain;
    chain.pads = pad_states(password, backend);
    State inner = finish_hash(chain.pads.inner, kBlockSize, salt, as_text(kBlockIndex, 4), backend);
    std::uint8_t bytes[kDigestSize];
    state_to_bytes(inner, bytes);
    chain.u = finish_hash(chain.pads.outer, kBlockSize, as_text(bytes, kDigestSize), {}, backend);
    chain.acc = chain.u;
    OPENSSL_cleanse(bytes, sizeof bytes);
    OPENSSL_cleanse(inner.data(), sizeof(State));
    return chain;
}

// The derived key from a finished chain; wipes the chain.
Secret finish_chain(sha256_block::HmacChain& chain) {
    std::uint8_t bytes[kDigestSize];
    state_to_bytes(chain.acc, bytes);
    Secret out;
    out.reserve(kDigestSize);
    out.append(as_text(bytes, kDigestSize));
    OPENSSL_cleanse(bytes, sizeof bytes);
    OPENSSL_cleanse(&chain, sizeof chain);
    return out;
}

// The SHA code keeps its states in vector registers, and the compiler may spill some of them
// (pad states among them) to the stack. Called right after the work, this overwrites the stack
// area the callees used.
[[gnu::noinline]] void wipe_stack() {
    unsigned char area[2048];
    OPENSSL_cleanse(area, sizeof area);
}

void require_iterations(std::uint32_t iterations) {
    if (iterations == 0) throw std::invalid_argument("PBKDF2 needs at least one iteration");
}

}  // namespace

Secret pbkdf2_sha256(std::string_view password, std::string_view salt, std::uint32_t iterations,
                     Backend backend) {
    require_iterations(iterations);
    sha256_block::HmacChain chain = start_chain(password, salt, backend);
    sha256_block::hmac_chain(chain, iterations - 1, backend);
    wipe_stack();
    return finish_chain(chain);
}

Secret pbkdf2_sha256(std::string_view password, std::string_view salt, std::uint32_t iterations) {
    return pbkdf2_sha256(password, salt, iterations, Backend::automatic);
}

std::array<Secret, 2> pbkdf2_sha256_pair(const Pbkdf2Job& a, const Pbkdf2Job& b,
                                         std::uint32_t iterations) {
    return pbkdf2_sha256_pair(a, b, iterations, PairStrategy::automatic);
}

std::array<Secret, 2> pbkdf2_sha256_pair(const Pbkdf2Job& a, const Pbkdf2Job& b,
                                         std::uint32_t iterations, PairStrategy strategy) {
    require_iterations(iterations);
    if (strategy == PairStrategy::automatic) {
        strategy = std::thread::hardware_concurrency() >= 2 ? PairStrategy::threads
                                                            : PairStrategy::one_thread;
    }
    std::array<Secret, 2> out;
    if (strategy == PairStrategy::threads) {
        run_beside([&] { out[1] = pbkdf2_sha256(b.password, b.salt, iterations); },
                   [&] { out[0] = pbkdf2_sha256(a.password, a.salt, iterations); });
        return out;
    }
    sha256_block::HmacChain chain_a = start_chain(a.password, a.salt, Backend::automatic);
    sha256_block::HmacChain chain_b = start_chain(b.password, b.salt, Backend::automatic);
    sha256_block::hmac_chain_pair(chain_a, chain_b, iterations - 1, Backend::automatic);
    wipe_stack();
    out[0] = finish_chain(chain_a);
    out[1] = finish_chain(chain_b);
    return out;
}

}  // namespace kiv::crypto
