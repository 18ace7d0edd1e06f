// The password check-up over a vault of N entries (logins with some shared and some weak
// passwords, old stamps and cards); the goal is 100,000 entries in at most 100 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "vault/model/entry.h"
#include "vault/passwords/password_checkup.h"

namespace {

kiv::EntryList make_entries(int n) {
    kiv::EntryList entries;
    entries.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        kiv::Json j = kiv::Json::object();
        if (i % 10 == 9) {
            j["category"] = "card";
            j["card_number"] = "4111111111111111";
            j["expiry_mm_yy"] = std::to_string(1 + i % 12) + "/" + std::to_string(20 + i % 12);
            j["password"] = "";
        } else {
            j["category"] = "web";
            j["site"] = "https://example" + std::to_string(i) + ".com";
            j["user"] = "user" + std::to_string(i) + "@example.com";
            // Every 7th shares a password with others; every 13th is weak.
            j["password"] = i % 7 == 0    ? "Shared-Password-" + std::to_string(i % 50)
                            : i % 13 == 0 ? "pw" + std::to_string(i)
                                          : "Unique-Pässwörd-" + std::to_string(i) + "-xyz";
            j["note"] = "note " + std::to_string(i);
        }
        j["updated"] = std::string(i % 3 == 0 ? "2024" : "2026") + "-06-15 12:00";
        entries.push_back(kiv::Entry::from_json(j));
    }
    return entries;
}

void BM_Checkup(benchmark::State& state) {
    const auto entries = make_entries(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto report = kiv::checkup::run(entries, "2026-12-15 09:30");
        benchmark::DoNotOptimize(report);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Checkup)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
