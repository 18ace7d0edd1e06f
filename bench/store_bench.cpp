// The store's hot paths on a vault of N entries: login (one key derivation plus decrypting and
// loading the payload, with its ratio against the derivation alone), save (serialise, encrypt,
// back up, write, fsync, rename), an import in which every entry is a duplicate, and loading a
// decrypted payload. Vaults live in a private temporary folder that HOME and APPDATA also point
// to; it is removed at exit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "app/data_file.h"
#include "support/random_text.h"
#include "support/scratch_folder.h"
#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"
#include "vault/crypto/pbkdf2.h"
#include "vault/model/entry.h"
#include "vault/model/json_text.h"
#include "vault/store/password_store.h"
#include "vault/store/store_test_peer.h"

namespace {

constexpr std::string_view kMaster = "correct horse battery staple";

// N entries of the three kinds with realistic member sizes.
kiv::Json make_payload(std::size_t n) {
    std::mt19937 rng(42);
    const auto random_text = [&rng](std::size_t len) {
        return kiv::bench::random_text(
            rng, len, "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#$%&*+-=?@^_");
    };
    kiv::Json entries = kiv::Json::array();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string id = std::to_string(i);
        kiv::Json e = kiv::Json::object();
        switch (i % 10) {
            case 0:
                e["category"] = "card";
                e["card_brand"] = "VISA";
                e["card_number"] = "4111 1111 1111 " + std::to_string(1000 + i % 9000);
                e["expiry_mm_yy"] = "12/29";
                e["cardholder"] = "TARO YAMADA";
                e["csc"] = "123";
                e["note"] = "";
                e["site"] = "VISA ••••" + std::to_string(1000 + i % 9000);
                e["user"] = "TARO YAMADA";
                e["password"] = "";
                break;
            case 1:
                e["category"] = "bank";
                e["bank_name"] = "みずほ銀行";
                e["branch_name"] = "本店";
                e["account_number"] = std::to_string(1000000 + i);
                e["bank_holder"] = "ヤマダ タロウ";
                e["bank_deposit_type"] = "普通";
                e["note"] = "";
                e["site"] = "みずほ銀行";
                e["user"] = "本店 ／ " + std::to_string(1000000 + i);
                e["password"] = random_text(4);
                break;
            default:
                e["category"] = "other";
                e["site"] = "service-" + id + ".example.com";
                e["user"] = "user" + id + "@example.jp";
                e["password"] = random_text(20);
                e["note"] = i % 3 == 0 ? "二段階認証あり。バックアップコードは金庫に保管。" : "";
                break;
        }
        e["updated"] = "2026-01-15 09:30";
        entries.push_back(std::move(e));
    }
    return kiv::Json{{"entries", std::move(entries)}};
}

// A fresh unlocked store whose vault file holds N entries, in its own folder.
void prepare_vault(kiv::PasswordStore& store, std::size_t n) {
    const auto folder = kiv::bench::scratch_folder() / ("vault-" + std::to_string(n));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    kiv::app::DATA_FILE = folder / "kiv_passwords.dat";
    store.setup(kMaster, false);
    kiv::test::StorePeer::load_payload(store, make_payload(n));
    store.save();
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Login of a locked store, timed against one derivation with the vault's parameters in the same
// loop.
void BM_Store_Login(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    kiv::PasswordStore store;
    prepare_vault(store, n);
    const std::string salt =
        kiv::crypto::b64_decode(kiv::test::StorePeer::read_raw(store)["salt"].get<std::string>())
            .value();
    store.lock();
    double login = 0;
    double derive = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            kiv::Secret key = kiv::crypto::pbkdf2_sha256(kMaster, salt, 390000);
            benchmark::DoNotOptimize(key.data());
        }
        derive += seconds_since(start);
        start = Clock::now();
        if (!store.login(kMaster)) {
            state.SkipWithError("login failed");
            break;
        }
        login += seconds_since(start);
        state.PauseTiming();
        store.lock();
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["login_ms"] = login / iterations * 1e3;
    state.counters["derive_ms"] = derive / iterations * 1e3;
    state.counters["ratio"] = login / derive;
}
BENCHMARK(BM_Store_Login)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// save(): serialise, encrypt, back up the current file, write, fsync, rename.
void BM_Store_Save(benchmark::State& state) {
    kiv::PasswordStore store;
    prepare_vault(store, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        store.save();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Store_Save)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The look at the vault file every save takes first: read it and compare it with the bytes last
// written (part of the save above; measured alone here).
void BM_Store_FileCheck(benchmark::State& state) {
    kiv::PasswordStore store;
    prepare_vault(store, static_cast<std::size_t>(state.range(0)));
    store.save();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.file_changed_elsewhere());
}
BENCHMARK(BM_Store_FileCheck)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A save after another copy changed one entry of the file: open it with the keys in memory, merge
// it three-way against the last version written, and write the merged vault.
void BM_Store_MergingSave(benchmark::State& state) {
    kiv::PasswordStore store;
    prepare_vault(store, static_cast<std::size_t>(state.range(0)));
    store.save();
    kiv::PasswordStore other;
    other.login(kMaster);
    std::size_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kiv::Json changed = other.entries()[round % other.entries().size()].to_json();
        changed["password"] = "changed " + std::to_string(round++);
        other.upsert_entry(round % other.entries().size(), changed);
        state.ResumeTiming();
        store.save();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Store_MergingSave)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Import of N entries that all duplicate entries of the vault: the duplicate search the import
// flow runs first, then applying with "skip" (nothing added; the vault is still saved).
void BM_Store_ImportAllDuplicates(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    kiv::PasswordStore store;
    prepare_vault(store, n);
    const kiv::Json imported = kiv::to_json(store.entries());
    for (auto _ : state) {
        const auto duplicates = store.find_duplicates(imported);
        if (duplicates.size() != n) {
            state.SkipWithError("not every entry was found as a duplicate");
            break;
        }
        const auto [added, skipped, overwritten] =
            store.apply_import(imported, kiv::DuplicateChoice::skip);
        benchmark::DoNotOptimize(added + skipped + overwritten);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Store_ImportAllDuplicates)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of a login after the derivation: decrypt the payload token, parse it and load it.
void BM_Store_LoadPayload(benchmark::State& state) {
    const kiv::Secret key = kiv::Fernet::generate_key();
    const kiv::Fernet fernet(key.view());
    std::string token;
    {
        kiv::PasswordStore source;
        kiv::test::StorePeer::load_payload(source,
                                           make_payload(static_cast<std::size_t>(state.range(0))));
        token = fernet.encrypt(kiv::test::StorePeer::payload_bytes(source));
    }
    kiv::PasswordStore store;
    for (auto _ : state) {
        const kiv::Secret plain = fernet.decrypt(token);
        kiv::test::StorePeer::load_payload(
            store, kiv::json_text::parse_with_records(
                       plain.view(), "entries", kiv::json_text::Numbers::keep_as_written, true));
        benchmark::DoNotOptimize(store.entries().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Store_LoadPayload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Reading a decrypted payload of N entries into its in-memory form (the destruction of the result
// is not timed): on one thread (second argument 0) or with the entry list split between two (1),
// and as JSON values throughout (third argument 0) or with the entries as records (1), as a login
// reads it. Wall time: the split's second thread works too.
void BM_ReadPayload(benchmark::State& state) {
    std::string text;
    {
        kiv::PasswordStore source;
        kiv::test::StorePeer::load_payload(source,
                                           make_payload(static_cast<std::size_t>(state.range(0))));
        text = kiv::test::StorePeer::payload_bytes(source);
    }
    const std::size_t split_min_size =
        state.range(1) != 0 ? kiv::json_text::SPLIT_MIN_SIZE : SIZE_MAX;
    const bool records = state.range(2) != 0;
    for (auto _ : state) {
        if (records) {
            kiv::DocumentWithRecords read =
                kiv::json_text::parse_with_records(text, "entries", true, split_min_size);
            benchmark::DoNotOptimize(read.records->size());
            state.PauseTiming();
            read = kiv::DocumentWithRecords();
        } else {
            kiv::Json value = kiv::json_text::parse(text, true, split_min_size);
            benchmark::DoNotOptimize(value.size());
            state.PauseTiming();
            value = kiv::Json();
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadPayload)
    ->ArgsProduct({{10000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
