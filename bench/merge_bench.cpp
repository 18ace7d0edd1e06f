// The three-way merge of a vault's contents on N entries: about ten changes on each side
// (passwords and notes changed, titles changed, entries deleted and added, one entry changed on
// both sides), and the case of a copy that holds nothing new (the other version is the base).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "support/random_text.h"
#include "vault/merge/three_way_merge.h"
#include "vault/model/default_categories.h"
#include "vault/model/entry.h"

namespace {

// Times a three-way merge on generated vaults and checks its counts. The generator starts from a
// fixed seed, so each run gets the same base list; edited copies of it, made before the timed
// loop, play the two sides. Both sides pass the same categories as the base, so only entries
// differ. The expected counts depend on the exact edits, so the two must be changed together.
kiv::EntryList make_entries(std::size_t n) {
    std::mt19937 rng(7);
    const auto random_text = [&rng](std::size_t len) {
        return kiv::bench::random_text(rng, len,
                                       "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    };
    kiv::EntryList out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string id = std::to_string(i);
        kiv::Json e = kiv::Json::object();
        e["category"] = i % 10 == 0 ? "card" : "other";
        e["site"] = "service-" + id + ".example.com";
        e["user"] = "user" + id + "@example.jp";
        e["password"] = random_text(20);
        e["note"] = i % 3 == 0 ? "二段階認証あり。バックアップコードは金庫に保管。" : "";
        e["updated"] = "2026-01-15 09:30";
        out.push_back(kiv::Entry::from_json(e));
    }
    return out;
}

// `side` goes into the site name, so mine0.example and other0.example are different entries and
// the additions of the two sides don't coincide.
kiv::Entry added(const std::string& side, int k) {
    return kiv::Entry::from_json({{"category", "other"},
                                  {"site", side + std::to_string(k) + ".example"},
                                  {"user", "new"},
                                  {"password", "pw"},
                                  {"updated", "2026-02-01 10:00"}});
}

// Ten changes spread over the list, at places that depend on `side`.
kiv::EntryList edited(const kiv::EntryList& base, std::size_t side) {
    kiv::EntryList v = base;
    const std::size_t n = base.size();
    // For n = 10000 the step is 909: side 0 edits 909, 1818 and so on, side 1 edits 912, 1821 and
    // so on. The shift of 3 keeps the sides apart, provided the step is larger than 3; only n / 2
    // is edited by both.
    const auto at = [n, side](std::size_t k) { return (n / 11) * (k + 1) + side * 3; };
    for (std::size_t k = 0; k < 5; ++k)
        v[at(k)].set_text("password", "changed-" + std::to_string(side));
    v[at(5)].set_text("note", "メモ " + std::to_string(side));
    v[n / 2].set_text("password", "both-" + std::to_string(side));  // a conflict
    // The higher index goes first: erasing at(6) first would move the entry meant by at(7) down by
    // one. Both erasures come after the edits for the same reason.
    v.erase(v.begin() + static_cast<long>(at(7)));
    v.erase(v.begin() + static_cast<long>(at(6)));
    v.push_back(added(side == 0 ? "mine" : "other", 0));
    v.push_back(added(side == 0 ? "mine" : "other", 1));
    return v;
}

void BM_Merge_TenChangesEachSide(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const kiv::EntryList base = make_entries(n);
    const kiv::EntryList mine = edited(base, 0);
    const kiv::EntryList other = edited(base, 1);
    const kiv::Json categories = kiv::vault::default_categories_copy();
    for (auto _ : state) {
        kiv::merge::MergeResult r =
            kiv::merge::three_way({base, categories}, {mine, categories}, {other, categories});
        // Six changed are the five passwords and the note edited on one side, two added are that
        // side's new entries, and the entry at n / 2 is the one conflict. The loop must be left by
        // hand, since SkipWithError doesn't end it.
        if (r.counts.conflicts != 1 || r.counts.changed != 6 || r.counts.added != 2) {
            state.SkipWithError("unexpected merge counts");
            break;
        }
        benchmark::DoNotOptimize(r.entries.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Merge_TenChangesEachSide)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Merge_OtherIsBase(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const kiv::EntryList base = make_entries(n);
    const kiv::EntryList mine = edited(base, 0);
    const kiv::Json categories = kiv::vault::default_categories_copy();
    for (auto _ : state) {
        // The base is passed again as the other version, so all differences come from `mine`.
        kiv::merge::MergeResult r =
            kiv::merge::three_way({base, categories}, {mine, categories}, {base, categories});
        benchmark::DoNotOptimize(r.entries.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Merge_OtherIsBase)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
