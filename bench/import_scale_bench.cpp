// Large imports from other programs, in the files the benchmark writes: Bitwarden CSVs of about
// 27 MB and 60 MB of realistic logins, and one of 40,000 logins each in a folder of its own.
//   - The peak memory of reading and mapping such a file (goal: at most 8 times the file's size),
//     each measured in a process of its own; beside it, for information, the peak up to the
//     preview (the categories assigned as well).
//   - The time of reading and mapping it.
//   - The whole path a user waits for with "フォルダーをカテゴリとして取り込む" on the file of
//     40,000 folders, down to the store's apply with its save (goal: under 1 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "app/data_file.h"
#include "support/login_csv.h"
#include "support/peak_memory.h"
#include "support/scratch_folder.h"
#include "vault/import_formats/category_assignment.h"
#include "vault/import_formats/foreign_import.h"
#include "vault/model/default_categories.h"
#include "vault/model/json_text.h"
#include "vault/store/password_store.h"
#include "vault/store/store_test_peer.h"

namespace {

namespace imp = kiv::import_formats;

constexpr double MEMORY_GOAL_TIMES_FILE = 8.0;
constexpr double FOLDERS_GOAL_SECONDS = 1.0;
constexpr double MB = 1e6;

// The file of that name in the run's scratch folder, written once.
const std::filesystem::path& bench_file(const std::string& name, std::string (*make)(std::size_t),
                                        std::size_t size) {
    static std::map<std::string, std::filesystem::path> written;
    auto [it, added] = written.try_emplace(name, kiv::bench::scratch_folder() / name);
    if (added) {
        const std::string bytes = make(size);
        std::ofstream(it->second, std::ios::binary).write(bytes.data(), bytes.size());
    }
    return it->second;
}

const std::filesystem::path& logins_file(std::int64_t megabytes) {
    return bench_file("logins-" + std::to_string(megabytes) + "mb.csv", kiv::bench::logins_csv,
                      static_cast<std::size_t>(megabytes) * 1000 * 1000);
}

double bytes_of(const std::filesystem::path& file) {
    return static_cast<double>(std::filesystem::file_size(file));
}

// The peak of reading and mapping a file of about N MB (second argument 0), or of everything up
// to the preview, the categories assigned as well (1).
void BM_ImportPeakMemory(benchmark::State& state) {
    const std::filesystem::path& file = logins_file(state.range(0));
    const bool to_preview = state.range(1) != 0;
    const auto now = std::chrono::system_clock::now();
    const kiv::Json categories = kiv::vault::default_categories_copy();
    for (auto _ : state) {
        const auto peak = kiv::bench::peak_memory_of([&] {
            const std::optional<imp::ForeignFile> read = imp::read_foreign_file(file);
            const imp::ForeignImport imported = imp::map_foreign(*read, {}, now);
            if (imported.records.empty()) throw std::runtime_error("no records");
            if (to_preview) {
                const imp::CategoryPlan plan = imp::assign_categories(imported, categories, {});
                benchmark::DoNotOptimize(plan.records.size());
            }
        });
        if (!peak) {
            state.SkipWithError("peak memory is measured in a forked process (POSIX only)");
            return;
        }
        if (!peak->error.empty()) {
            state.SkipWithError(peak->error.c_str());
            return;
        }
        const double times = static_cast<double>(peak->bytes) / bytes_of(file);
        state.counters["file_MB"] = bytes_of(file) / MB;
        state.counters["peak_MB"] = static_cast<double>(peak->bytes) / MB;
        state.counters["x_file"] = times;
        if (!to_preview) {
            state.SetLabel(times <= MEMORY_GOAL_TIMES_FILE ? "goal <= 8x file: met"
                                                           : "goal <= 8x file: NOT met");
        } else {
            state.SetLabel("up to the preview (no goal)");
        }
    }
}
BENCHMARK(BM_ImportPeakMemory)
    ->ArgsProduct({{27, 60}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The time of reading and mapping a file of about N MB.
void BM_ImportReadAndMap(benchmark::State& state) {
    const std::filesystem::path& file = logins_file(state.range(0));
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        const std::optional<imp::ForeignFile> read = imp::read_foreign_file(file);
        const imp::ForeignImport imported = imp::map_foreign(*read, {}, now);
        benchmark::DoNotOptimize(imported.records.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes_of(file)));
}
BENCHMARK(BM_ImportReadAndMap)->Arg(27)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// N logins each in a folder of its own, taken in with "フォルダーをカテゴリとして取り込む" into an
// empty vault: reading the file, mapping it, assigning the categories (N new ones), the duplicate
// search and the store's apply with its save. The vault is emptied again between rounds.
void BM_ImportOneFolderPerRow(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path& file = bench_file("folders-" + std::to_string(rows) + ".csv",
                                                   kiv::bench::one_folder_per_row_csv, rows);
    const auto folder = kiv::bench::scratch_folder() / ("folders-vault-" + std::to_string(rows));
    std::filesystem::create_directories(folder);
    kiv::app::DATA_FILE = folder / "kiv_passwords.dat";
    kiv::PasswordStore store;
    store.setup("correct horse battery staple", false);
    const auto now = std::chrono::system_clock::now();
    imp::CategoryChoice choice;
    choice.folders_as_categories = true;
    double read_ms = 0, map_ms = 0, assign_ms = 0, apply_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kiv::test::StorePeer::load_payload(
            store, kiv::Json{{"entries", kiv::Json::array()}, {"categories", nullptr}});
        state.ResumeTiming();
        auto start = Clock::now();
        const std::optional<imp::ForeignFile> read = imp::read_foreign_file(file);
        read_ms += ms_since(start);
        start = Clock::now();
        const imp::ForeignImport imported = imp::map_foreign(*read, {}, now);
        map_ms += ms_since(start);
        start = Clock::now();
        const imp::CategoryPlan plan = imp::assign_categories(imported, store.categories(), choice);
        assign_ms += ms_since(start);
        start = Clock::now();
        const auto duplicates = store.find_duplicates(plan.records);
        const kiv::ImportCounts counts =
            store.apply_import(plan.records, kiv::DuplicateChoice::skip, plan.new_categories);
        apply_ms += ms_since(start);
        if (plan.new_categories.size() != rows || counts.added != static_cast<int>(rows) ||
            !duplicates.empty()) {
            state.SkipWithError("not every row came in with a category of its own");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = read_ms / n;
    state.counters["map_ms"] = map_ms / n;
    state.counters["assign_ms"] = assign_ms / n;
    state.counters["apply_ms"] = apply_ms / n;
    const double total = (read_ms + map_ms + assign_ms + apply_ms) / n / 1e3;
    if (rows == 40000) {
        state.SetLabel(total < FOLDERS_GOAL_SECONDS ? "goal < 1 s: met" : "goal < 1 s: NOT met");
    }
}
BENCHMARK(BM_ImportOneFolderPerRow)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
