#pragma once

// Building blocks of the SHA-256 compression shared by sha256_compress.cpp and
// sha256_hmac_chain.cpp: the portable round function and, on x86, the SHA-NI round helpers.
// Internal to the vault's key derivation; nothing outside src/vault includes this.

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define KIV_SHA256_X86 1
#include <immintrin.h>
#define KIV_SHA_TARGET __attribute__((target("sha,sse4.1")))
#else
#define KIV_SHA256_X86 0
#endif

namespace kiv::crypto::sha256_block::detail {

alignas(16) inline constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Words 8..15 of a single-block message of 32 bytes that follows one 64-byte block: the 0x80
// marker, zeros and the length of 96 bytes in bits.
inline constexpr std::uint32_t kPadAfter32Bytes[8] = {0x80000000, 0, 0, 0, 0, 0, 0, 768};

inline std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Portable compression. `w` holds the sixteen message words on entry and is expanded in place to
// the full schedule; the caller owns (and wipes) it.
inline void compress_words(std::uint32_t* state, std::uint32_t* w) {
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t big_s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const std::uint32_t ch = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + big_s1 + ch + kRoundConstants[t] + w[t];
        const std::uint32_t big_s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = big_s0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#if KIV_SHA256_X86

// SHA-NI keeps the state as two vectors, lanes (low to high) F,E,B,A and H,G,D,C. These convert
// from and to the natural order A,B,C,D / E,F,G,H, which is also the order of message words.
KIV_SHA_TARGET inline void to_shani(__m128i abcd, __m128i efgh, __m128i& s0, __m128i& s1) {
    const __m128i badc = _mm_shuffle_epi32(abcd, 0xB1);
    const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1B);
    s0 = _mm_alignr_epi8(badc, hgfe, 8);
    s1 = _mm_blend_epi16(hgfe, badc, 0xF0);
}

KIV_SHA_TARGET inline void from_shani(__m128i s0, __m128i s1, __m128i& abcd, __m128i& efgh) {
    const __m128i abef = _mm_shuffle_epi32(s0, 0x1B);
    const __m128i ghcd = _mm_shuffle_epi32(s1, 0xB1);
    abcd = _mm_blend_epi16(abef, ghcd, 0xF0);
    efgh = _mm_alignr_epi8(ghcd, abef, 8);
}

KIV_SHA_TARGET inline void rounds4(__m128i& s0, __m128i& s1, __m128i wk) {
    s1 = _mm_sha256rnds2_epu32(s1, s0, wk);
    s0 = _mm_sha256rnds2_epu32(s0, s1, _mm_shuffle_epi32(wk, 0x0E));
}

// 64 rounds plus the feed-forward on the SHA-NI state, message words m0..m3 in natural order.
KIV_SHA_TARGET inline void compress_shani_state(__m128i& s0, __m128i& s1, __m128i m0, __m128i m1,
                                                __m128i m2, __m128i m3) {
    const __m128i start0 = s0;
    const __m128i start1 = s1;
    const auto* k = reinterpret_cast<const __m128i*>(kRoundConstants);
    __m128i w[4] = {m0, m1, m2, m3};
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        __m128i wi;
        if (i < 4) {
            wi = w[i];
        } else {
            const __m128i x = _mm_add_epi32(_mm_sha256msg1_epu32(w[i & 3], w[(i + 1) & 3]),
                                            _mm_alignr_epi8(w[(i + 3) & 3], w[(i + 2) & 3], 4));
            wi = _mm_sha256msg2_epu32(x, w[(i + 3) & 3]);
            w[i & 3] = wi;
        }
        rounds4(s0, s1, _mm_add_epi32(wi, _mm_load_si128(k + i)));
    }
    s0 = _mm_add_epi32(s0, start0);
    s1 = _mm_add_epi32(s1, start1);
}

// Message schedule group i >= 4 (words 4i..4i+3) from the four groups before it, kept in w
// as a ring; the result replaces group i - 4.
KIV_SHA_TARGET __attribute__((always_inline)) inline __m128i schedule4(__m128i* w, int i) {
    const __m128i x = _mm_add_epi32(_mm_sha256msg1_epu32(w[i & 3], w[(i + 1) & 3]),
                                    _mm_alignr_epi8(w[(i + 3) & 3], w[(i + 2) & 3], 4));
    w[i & 3] = _mm_sha256msg2_epu32(x, w[(i + 3) & 3]);
    return w[i & 3];
}

// Two independent compressions, round groups interleaved. Each round depends on the one before,
// so a single chain leaves the SHA unit idle between rounds; the second chain fills that gap.
KIV_SHA_TARGET __attribute__((always_inline)) inline void compress_shani_state_x2(
    __m128i& a0, __m128i& a1, __m128i* wa, __m128i& b0, __m128i& b1, __m128i* wb) {
    const __m128i start_a0 = a0, start_a1 = a1;
    const __m128i start_b0 = b0, start_b1 = b1;
    const auto* k = reinterpret_cast<const __m128i*>(kRoundConstants);
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        const __m128i ki = _mm_load_si128(k + i);
        const __m128i wai = i < 4 ? wa[i] : schedule4(wa, i);
        const __m128i wbi = i < 4 ? wb[i] : schedule4(wb, i);
        const __m128i wka = _mm_add_epi32(wai, ki);
        const __m128i wkb = _mm_add_epi32(wbi, ki);
        a1 = _mm_sha256rnds2_epu32(a1, a0, wka);
        b1 = _mm_sha256rnds2_epu32(b1, b0, wkb);
        a0 = _mm_sha256rnds2_epu32(a0, a1, _mm_shuffle_epi32(wka, 0x0E));
        b0 = _mm_sha256rnds2_epu32(b0, b1, _mm_shuffle_epi32(wkb, 0x0E));
    }
    a0 = _mm_add_epi32(a0, start_a0);
    a1 = _mm_add_epi32(a1, start_a1);
    b0 = _mm_add_epi32(b0, start_b0);
    b1 = _mm_add_epi32(b1, start_b1);
}

#endif  // KIV_SHA256_X86

}  // namespace kiv::crypto::sha256_block::detail
