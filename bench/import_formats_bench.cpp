// A browser's password CSV of 10,000 logins read, recognised, mapped into records and given
// their categories: what happens before the import preview shows (goal: under 200 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "vault/import_formats/category_assignment.h"
#include "vault/import_formats/foreign_import.h"
#include "vault/model/default_categories.h"

namespace {

// Builds the CSV text once, outside the timed loop, then times three stages on it: reading the
// text, mapping it to records and assigning categories. Each stage needs the result of the one
// before, and all rounds share one time stamp and one category list.
std::string chrome_csv(std::size_t rows) {
    std::string csv = "name,url,username,password,note\r\n";
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string id = std::to_string(i);
        const bool titled = i % 4 == 0;
        // Row 0 gets a title of its own and a quoted note with a line break inside, so records
        // can't be split at line ends; row 1 is named by its host and has an empty note. The
        // doubled quote in the password stands for one: row 0 holds Pa,ss"0xY9!.
        csv += (titled ? "社内システム " + id : "service-" + id + ".example.com") +
               ",https://service-" + id + ".example.com/login,user" + id +
               "@example.jp,\"Pa,ss\"\"" + id + "xY9!\"," +
               (i % 3 == 0 ? "\"二段階認証あり。\r\nバックアップコードは金庫に保管。\"" : "") +
               "\r\n";
    }
    return csv;
}

void BM_ChromeCsvToPreview(benchmark::State& state) {
    const std::string csv = chrome_csv(static_cast<std::size_t>(state.range(0)));
    const kiv::Json categories = kiv::vault::default_categories_copy();
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        const auto file = kiv::import_formats::read_foreign_text(csv);
        const auto imported = kiv::import_formats::map_foreign(*file, {}, now);
        const auto plan = kiv::import_formats::assign_categories(imported, categories, {});
        benchmark::DoNotOptimize(plan.records.size());
    }
    state.counters["bytes"] = static_cast<double>(csv.size());
}
BENCHMARK(BM_ChromeCsvToPreview)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
