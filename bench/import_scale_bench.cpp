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
#include "support/peak_memory.h"
#include "support/random_text.h"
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

constexpr std::string_view BITWARDEN_HEADER =
    "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
    "login_totp\n";

constexpr std::string_view FOLDERS[] = {
    "", "", "", "仕事", "個人", "銀行", "ショッピング", "SNS", "ゲーム", "Work", "Family", "開発"};
constexpr std::string_view SERVICES[] = {"Amazon",       "楽天市場", "GitHub",  "Google",
                                         "Yahoo! JAPAN", "メルカリ", "Netflix", "三井住友銀行",
                                         "Slack",        "Zoom"};

// A cell as a CSV writer writes it: quoted when it holds a comma, a quote or a line break.
void append_cell(std::string& out, std::string_view cell) {
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(cell);
        return;
    }
    out += '"';
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// One login as a person keeps it: a service's name and address, an e-mail address, a generated
// password, now and then a note of a few lines or a two-step key.
void append_login(std::string& out, std::mt19937& rng, std::size_t i, std::string_view folder) {
    const std::string id = std::to_string(i);
    const std::string service = std::string(SERVICES[i % std::size(SERVICES)]) + " " + id;
    const std::string host = "login.service-" + id + ".example.co.jp";
    const std::string password = kiv::bench::random_text(
        rng, 14 + rng() % 12,
        "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#$%&*+-=?@^_,\"");
    append_cell(out, folder);
    out.append(i % 17 == 0 ? ",1" : ",").append(",login,");
    append_cell(out, service);
    out += ',';
    if (i % 5 == 0) {
        append_cell(out,
                    "秘密の質問: 最初に飼ったペットの名前\n回答は手帳に控えてある。\n"
                    "会員番号 " +
                        id + "（2019 年登録）");
    }
    out.append(",,0,https://").append(host).append("/signin?ref=bw,");
    append_cell(out, "user" + id + (i % 3 == 0 ? "@example.jp" : "@mail.example.com"));
    out += ',';
    append_cell(out, password);
    out += ',';
    if (i % 10 == 0) out.append("JBSWY3DPEHPK3PXP");
    out += '\n';
}

// About `target_bytes` of logins in a handful of folders.
std::string logins_csv(std::size_t target_bytes) {
    std::mt19937 rng(37);
    std::string csv(BITWARDEN_HEADER);
    csv.reserve(target_bytes + 1024);
    for (std::size_t i = 0; csv.size() < target_bytes; ++i)
        append_login(csv, rng, i, FOLDERS[i % std::size(FOLDERS)]);
    return csv;
}

// `rows` logins, each in a folder no other has.
std::string one_folder_per_row_csv(std::size_t rows) {
    std::mt19937 rng(40);
    std::string csv(BITWARDEN_HEADER);
    for (std::size_t i = 0; i < rows; ++i)
        append_login(csv, rng, i, "フォルダー " + std::to_string(i));
    return csv;
}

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
    return bench_file("logins-" + std::to_string(megabytes) + "mb.csv", logins_csv,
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
    const std::filesystem::path& file =
        bench_file("folders-" + std::to_string(rows) + ".csv", one_folder_per_row_csv, rows);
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
