// Key derivation: our PBKDF2-HMAC-SHA256 against libcrypto's PKCS5_PBKDF2_HMAC at the vault's
// iteration count, the pair (two threads, or interleaved on one) against one and two derivations,
// and the SHA-256 compression alone. The *Vs* benchmarks time both sides alternately in one loop
// and report the ratios as counters.
#define OPENSSL_SUPPRESS_DEPRECATED  // SHA256_Transform is the only block-level peer libcrypto has

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "vault/crypto/pbkdf2.h"
#include "vault/crypto/sha256_compress.h"

namespace {

constexpr std::uint32_t kIterations = 390000;  // the vault's iteration count
const std::string kPassword = "correct horse battery staple";
const std::string kSalt = "0123456789abcdef";
const std::string kRecoveryCode = "ABCDE-FGHJK-MNPQR-STVWX";
const std::string kRecoverySalt = "fedcba9876543210";

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void openssl_pbkdf2(const std::string& password, const std::string& salt, std::uint32_t rounds) {
    unsigned char out[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()),
                      static_cast<int>(salt.size()), static_cast<int>(rounds), EVP_sha256(),
                      sizeof out, out);
    benchmark::DoNotOptimize(out);
    OPENSSL_cleanse(out, sizeof out);
}

void ours_pbkdf2(const std::string& password, const std::string& salt, std::uint32_t rounds,
                 kiv::crypto::sha256_block::Backend backend) {
    kiv::Secret key = kiv::crypto::pbkdf2_sha256(password, salt, rounds, backend);
    benchmark::DoNotOptimize(key.data());
}

void BM_Pbkdf2_OpenSSL(benchmark::State& state) {
    for (auto _ : state)
        openssl_pbkdf2(kPassword, kSalt, kIterations);
}
BENCHMARK(BM_Pbkdf2_OpenSSL)->Unit(benchmark::kMillisecond);

void BM_Pbkdf2_Ours(benchmark::State& state) {
    state.SetLabel(kiv::crypto::sha256_block::cpu_has_sha_extensions() ? "SHA-NI" : "portable");
    for (auto _ : state) {
        ours_pbkdf2(kPassword, kSalt, kIterations, kiv::crypto::sha256_block::Backend::automatic);
    }
}
BENCHMARK(BM_Pbkdf2_Ours)->Unit(benchmark::kMillisecond);

void BM_Pbkdf2_OursPortable(benchmark::State& state) {
    for (auto _ : state) {
        ours_pbkdf2(kPassword, kSalt, kIterations, kiv::crypto::sha256_block::Backend::portable);
    }
}
BENCHMARK(BM_Pbkdf2_OursPortable)->Unit(benchmark::kMillisecond);

// Both in the same loop, alternately, so machine load hits both alike.
void BM_Pbkdf2_OursVsOpenSSL(benchmark::State& state) {
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        openssl_pbkdf2(kPassword, kSalt, kIterations);
        peer += seconds_since(start);
        start = Clock::now();
        ours_pbkdf2(kPassword, kSalt, kIterations, kiv::crypto::sha256_block::Backend::automatic);
        ours += seconds_since(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["openssl_ms"] = peer / n * 1e3;
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_Pbkdf2_OursVsOpenSSL)->Unit(benchmark::kMillisecond);

// Setup with a recovery code: master password and recovery code derived together.
void pair_bench(benchmark::State& state, kiv::crypto::PairStrategy strategy) {
    for (auto _ : state) {
        auto keys = kiv::crypto::pbkdf2_sha256_pair(
            {kPassword, kSalt}, {kRecoveryCode, kRecoverySalt}, kIterations, strategy);
        benchmark::DoNotOptimize(keys[0].data());
    }
}

void BM_Pbkdf2_PairDefault(benchmark::State& state) {
    pair_bench(state, kiv::crypto::PairStrategy::automatic);
}
BENCHMARK(BM_Pbkdf2_PairDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pbkdf2_PairThreads(benchmark::State& state) {
    pair_bench(state, kiv::crypto::PairStrategy::threads);
}
BENCHMARK(BM_Pbkdf2_PairThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pbkdf2_PairOneThread(benchmark::State& state) {
    pair_bench(state, kiv::crypto::PairStrategy::one_thread);
}
BENCHMARK(BM_Pbkdf2_PairOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pbkdf2_PairSequential(benchmark::State& state) {
    for (auto _ : state) {
        kiv::Secret a = kiv::crypto::pbkdf2_sha256(kPassword, kSalt, kIterations);
        kiv::Secret b = kiv::crypto::pbkdf2_sha256(kRecoveryCode, kRecoverySalt, kIterations);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_Pbkdf2_PairSequential)->Unit(benchmark::kMillisecond)->UseRealTime();

// One derivation, the pair on two threads and the pair interleaved on one, alternately; the
// ratios are against the single derivation (the goal is a wait of about one derivation).
void BM_Pbkdf2_PairVsSingle(benchmark::State& state) {
    double single = 0;
    double threads = 0;
    double one_thread = 0;
    const auto timed_pair = [](kiv::crypto::PairStrategy strategy) {
        const auto start = Clock::now();
        auto keys = kiv::crypto::pbkdf2_sha256_pair(
            {kPassword, kSalt}, {kRecoveryCode, kRecoverySalt}, kIterations, strategy);
        benchmark::DoNotOptimize(keys[0].data());
        return seconds_since(start);
    };
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            kiv::Secret a = kiv::crypto::pbkdf2_sha256(kPassword, kSalt, kIterations);
            benchmark::DoNotOptimize(a.data());
        }
        single += seconds_since(start);
        threads += timed_pair(kiv::crypto::PairStrategy::threads);
        one_thread += timed_pair(kiv::crypto::PairStrategy::one_thread);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["single_ms"] = single / n * 1e3;
    state.counters["threads_ms"] = threads / n * 1e3;
    state.counters["one_thread_ms"] = one_thread / n * 1e3;
    state.counters["threads_ratio"] = threads / single;
    state.counters["one_thread_ratio"] = one_thread / single;
}
BENCHMARK(BM_Pbkdf2_PairVsSingle)->Unit(benchmark::kMillisecond)->UseRealTime();

// One SHA-256 compression of a 64-byte block.
void compress_bench(benchmark::State& state, kiv::crypto::sha256_block::Backend backend) {
    std::array<std::uint8_t, 64> block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i);
    kiv::crypto::sha256_block::State chain = kiv::crypto::sha256_block::kInitialState;
    for (auto _ : state) {
        kiv::crypto::sha256_block::compress(chain, block.data(), backend);
        benchmark::DoNotOptimize(chain);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64);
}

void BM_Sha256Compress_Ours(benchmark::State& state) {
    compress_bench(state, kiv::crypto::sha256_block::Backend::automatic);
}
BENCHMARK(BM_Sha256Compress_Ours);

void BM_Sha256Compress_OursPortable(benchmark::State& state) {
    compress_bench(state, kiv::crypto::sha256_block::Backend::portable);
}
BENCHMARK(BM_Sha256Compress_OursPortable);

void BM_Sha256Compress_OpenSSL(benchmark::State& state) {
    std::array<std::uint8_t, 64> block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i);
    SHA256_CTX ctx;
    SHA256_Init(&ctx);
    for (auto _ : state) {
        SHA256_Transform(&ctx, block.data());
        benchmark::DoNotOptimize(ctx);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64);
}
BENCHMARK(BM_Sha256Compress_OpenSSL);

}  // namespace
