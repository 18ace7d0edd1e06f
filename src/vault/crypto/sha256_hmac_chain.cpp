/*
 * Runs the repeated HMAC steps of PBKDF2 on chains whose pad states and first value are already
 * set. Each step hashes u from the inner pad state, hashes that digest from the outer one, stores
 * the result as the new u and XORs it into acc. The public functions choose between vector code,
 * which holds a chain in registers for the whole loop, and portable code working on the chain in
 * memory. A pair is interleaved in the vector code and run in sequence in the portable code, with
 * equal results.
 */
#include "vault/crypto/sha256_hmac_chain.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "vault/crypto/sha256_rounds.h"

namespace kiv::crypto::sha256_block {

namespace {

#if KIV_SHA256_X86

// A chain kept in vector registers: pad states in SHA-NI order, u and the accumulator in natural
// order (u is the next message as it stands).
struct ShaniChain {
    __m128i inner0, inner1, outer0, outer1;
    __m128i u0, u1, acc0, acc1;
};

// Unaligned access, since a State is only guaranteed the alignment of its 32-bit words.
KIV_SHA_TARGET inline __m128i load(const std::uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

KIV_SHA_TARGET inline void store(std::uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

KIV_SHA_TARGET inline ShaniChain load_chain(const HmacChain& chain) {
    ShaniChain c;
    // The pad states are converted to SHA-NI order once here, as the loops start from them twice
    // per step without changing them.
    detail::to_shani(load(chain.pads.inner.data()), load(chain.pads.inner.data() + 4), c.inner0,
                     c.inner1);
    detail::to_shani(load(chain.pads.outer.data()), load(chain.pads.outer.data() + 4), c.outer0,
                     c.outer1);
    c.u0 = load(chain.u.data());
    c.u1 = load(chain.u.data() + 4);
    c.acc0 = load(chain.acc.data());
    c.acc1 = load(chain.acc.data() + 4);
    return c;
}

// Only u and acc go back; the pad states are read-only in the loops, so the chain still holds
// them.
KIV_SHA_TARGET inline void store_chain(const ShaniChain& c, HmacChain& chain) {
    store(chain.u.data(), c.u0);
    store(chain.u.data() + 4, c.u1);
    store(chain.acc.data(), c.acc0);
    store(chain.acc.data() + 4, c.acc1);
}

// Per step the inner digest becomes the outer message without leaving the registers.
KIV_SHA_TARGET void hmac_chain_shani(HmacChain& chain, std::uint64_t count) {
    ShaniChain c = load_chain(chain);
    const __m128i pad0 = load(detail::kPadAfter32Bytes);
    const __m128i pad1 = load(detail::kPadAfter32Bytes + 4);
    for (std::uint64_t n = 0; n < count; ++n) {
        // The compression overwrites its state arguments, so each hash works on a copy of the pad
        // state.
        __m128i s0 = c.inner0, s1 = c.inner1;
        detail::compress_shani_state(s0, s1, c.u0, c.u1, pad0, pad1);
        __m128i t0, t1;
        detail::from_shani(s0, s1, t0, t1);
        s0 = c.outer0;
        s1 = c.outer1;
        detail::compress_shani_state(s0, s1, t0, t1, pad0, pad1);
        // Converting back to natural order makes the digest usable as the next step's message
        // words without a byte swap.
        detail::from_shani(s0, s1, c.u0, c.u1);
        c.acc0 = _mm_xor_si128(c.acc0, c.u0);
        c.acc1 = _mm_xor_si128(c.acc1, c.u1);
    }
    store_chain(c, chain);
}

KIV_SHA_TARGET void hmac_chain_pair_shani(HmacChain& chain_a, HmacChain& chain_b,
                                          std::uint64_t count) {
    ShaniChain a = load_chain(chain_a);
    ShaniChain b = load_chain(chain_b);
    const __m128i pad0 = load(detail::kPadAfter32Bytes);
    const __m128i pad1 = load(detail::kPadAfter32Bytes + 4);
    for (std::uint64_t n = 0; n < count; ++n) {
        // These arrays serve as both message and schedule ring: from round group 4 on, the
        // compression overwrites their entries.
        __m128i wa[4] = {a.u0, a.u1, pad0, pad1};
        __m128i wb[4] = {b.u0, b.u1, pad0, pad1};
        __m128i sa0 = a.inner0, sa1 = a.inner1, sb0 = b.inner0, sb1 = b.inner1;
        detail::compress_shani_state_x2(sa0, sa1, wa, sb0, sb1, wb);
        detail::from_shani(sa0, sa1, wa[0], wa[1]);
        detail::from_shani(sb0, sb1, wb[0], wb[1]);
        // By now the ring holds schedule words, so the padding must be put back before the outer
        // hash; the two lines above have already replaced the first half with the inner digests.
        wa[2] = wb[2] = pad0;
        wa[3] = wb[3] = pad1;
        sa0 = a.outer0;
        sa1 = a.outer1;
        sb0 = b.outer0;
        sb1 = b.outer1;
        detail::compress_shani_state_x2(sa0, sa1, wa, sb0, sb1, wb);
        detail::from_shani(sa0, sa1, a.u0, a.u1);
        detail::from_shani(sb0, sb1, b.u0, b.u1);
        a.acc0 = _mm_xor_si128(a.acc0, a.u0);
        a.acc1 = _mm_xor_si128(a.acc1, a.u1);
        b.acc0 = _mm_xor_si128(b.acc0, b.u0);
        b.acc1 = _mm_xor_si128(b.acc1, b.u1);
    }
    store_chain(a, chain_a);
    store_chain(b, chain_b);
}

#endif

void hmac_chain_portable(HmacChain& chain, std::uint64_t count) {
    std::uint32_t w[64];
    State state;
    for (std::uint64_t n = 0; n < count; ++n) {
        std::copy(chain.u.begin(), chain.u.end(), w);
        std::copy(std::begin(detail::kPadAfter32Bytes), std::end(detail::kPadAfter32Bytes), w + 8);
        state = chain.pads.inner;
        detail::compress_words(state.data(), w);

        // The eight words of the inner digest become the first half of the outer message, as whole
        // words with no conversion to bytes.
        std::copy(state.begin(), state.end(), w);
        std::copy(std::begin(detail::kPadAfter32Bytes), std::end(detail::kPadAfter32Bytes), w + 8);
        state = chain.pads.outer;
        detail::compress_words(state.data(), w);

        chain.u = state;
        for (std::size_t i = 0; i < state.size(); ++i)
            chain.acc[i] ^= state[i];
    }
    OPENSSL_cleanse(w, sizeof w);
    OPENSSL_cleanse(state.data(), sizeof(State));
}

}  // namespace

// A count of 0 leaves u and acc as they are. pbkdf2_sha256 passes iterations - 1 because U1 is
// already in acc: 1 iteration yields U1 itself, and 3 iterations run two steps for U1 ^ U2 ^ U3.
void hmac_chain(HmacChain& chain, std::uint64_t count, [[maybe_unused]] Backend backend) {
#if KIV_SHA256_X86
    if (uses_sha_extensions(backend)) {
        hmac_chain_shani(chain, count);
        return;
    }
#endif
    hmac_chain_portable(chain, count);
}

// The chains must be two different objects: one chain passed twice would advance by count steps in
// the interleaved code but by twice that in the portable code.
void hmac_chain_pair(HmacChain& a, HmacChain& b, std::uint64_t count,
                     [[maybe_unused]] Backend backend) {
#if KIV_SHA256_X86
    if (uses_sha_extensions(backend)) {
        hmac_chain_pair_shani(a, b, count);
        return;
    }
#endif
    hmac_chain_portable(a, count);
    hmac_chain_portable(b, count);
}

}  // namespace kiv::crypto::sha256_block
