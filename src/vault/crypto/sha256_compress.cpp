/*
 * Folds one 64-byte block into a SHA-256 chaining state, with the CPU's SHA instructions where
 * allowed and present, else in portable C++. The CPU is probed on first need and the answer kept
 * for the life of the process. Both paths update the state in place and give the same result, so a
 * caller may pick either by its Backend argument.
 */
#include "vault/crypto/sha256_compress.h"

#include <openssl/crypto.h>

#include "vault/crypto/sha256_rounds.h"

#if KIV_SHA256_X86
#include <cpuid.h>
#endif

namespace kiv::crypto::sha256_block {

namespace {

#if KIV_SHA256_X86

bool detect_sha_extensions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    // This second query overwrites ecx, so the SSSE3 and SSE4.1 bits of leaf 1 are taken out
    // before it. A result of 0 means the CPU does not offer the leaf, which counts as no SHA
    // extensions.
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    const bool sha = (ebx & bit_SHA) != 0;
    return ssse3 && sse41 && sha;
}

KIV_SHA_TARGET void compress_shani(State& state, const std::uint8_t* block) {
    // Byte order swap within each 32-bit word: message words are big-endian.
    const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    const auto* in = reinterpret_cast<const __m128i*>(block);
    __m128i s0, s1;
    detail::to_shani(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data())),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4)), s0, s1);
    // Unaligned loads are used throughout because a block may start at any byte address.
    detail::compress_shani_state(s0, s1, _mm_shuffle_epi8(_mm_loadu_si128(in), swap),
                                 _mm_shuffle_epi8(_mm_loadu_si128(in + 1), swap),
                                 _mm_shuffle_epi8(_mm_loadu_si128(in + 2), swap),
                                 _mm_shuffle_epi8(_mm_loadu_si128(in + 3), swap));
    __m128i abcd, efgh;
    detail::from_shani(s0, s1, abcd, efgh);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), abcd);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), efgh);
}

#else

bool detect_sha_extensions() {
    return false;
}

#endif

void compress_portable(State& state, const std::uint8_t* block) {
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t) {
        const std::uint8_t* p = block + 4 * t;
        // Built from single bytes, the word is the same on any host byte order: 80 00 00 00
        // becomes 0x80000000.
        w[t] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
               (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    }
    detail::compress_words(state.data(), w);
    // The schedule starts with the message itself, which can be key material.
    OPENSSL_cleanse(w, sizeof w);
}

}  // namespace

bool cpu_has_sha_extensions() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const bool present = detect_sha_extensions();
    return present;
}

bool uses_sha_extensions(Backend backend) {
    return backend == Backend::automatic && cpu_has_sha_extensions();
}

void compress(State& state, const std::uint8_t* block, [[maybe_unused]] Backend backend) {
#if KIV_SHA256_X86
    if (uses_sha_extensions(backend)) {
        compress_shani(state, block);
        return;
    }
#endif
    compress_portable(state, block);
}

}  // namespace kiv::crypto::sha256_block
