// The main window's entry list: one keystroke in the search field (terms recomputed, rows
// filtered and sorted from the cached search texts, the view reset and repainted) and a full
// refresh after a store change (every entry's category key and search text read again), on
// vaults of 1,000 to 100,000 entries, offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTreeView>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "support/offscreen_app.h"
#include "ui/main/entry_list_model.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_peer.h"
#include "vault/model/json_text.h"
#include "vault/store/password_store.h"

namespace {

const char* const CATEGORIES[] = {"web", "app", "work", "pc", "sns", "private", "other"};

kiv::Json make_entries(int n) {
    kiv::Json entries = kiv::Json::array();
    for (int i = 0; i < n; ++i) {
        const std::string s = std::to_string(i);
        kiv::Json e = kiv::Json::object();
        if (i % 10 == 3) {
            e["category"] = "card";
            e["card_brand"] = "VISA";
            e["card_number"] = "4111 1111 1111 " + std::to_string(1000 + i % 9000);
            e["expiry_mm_yy"] = "12/29";
            e["cardholder"] = "TARO YAMADA";
            e["csc"] = std::to_string(100 + i % 900);
            e["note"] = "";
            e["site"] = "VISA ••••" + std::to_string(1000 + i % 9000);
            e["user"] = "TARO YAMADA";
            e["password"] = "";
        } else {
            e["category"] = CATEGORIES[i % 7];
            e["site"] = i % 2 == 0 ? "サービス" + s : "service-" + s + ".example.com";
            e["user"] = "user" + s + "@example.com";
            e["password"] = "Pw!" + std::to_string(i * 7919 % 1000003) + "xQ";
            e["note"] = i % 3 == 0 ? "メモ " + s + "\n二行目のメモ\n三行目" : "";
        }
        e["updated"] = "2024-" + std::to_string(10 + i % 3) + "-1" + std::to_string(i % 10) +
                       " 12:" + std::to_string(10 + i % 50);
        entries.push_back(std::move(e));
    }
    return entries;
}

// One window on a store of n entries, kept for every benchmark of that size.
struct Fixture : kiv::bench::WindowOnStore {
    explicit Fixture(int n) : WindowOnStore(make_entries(n)) {}
};

Fixture& fixture(int n) {
    // Kept to the end of the process like the application itself: windows destroyed by static
    // destructors would outlive the parts of Qt they need.
    static auto& made = *new std::map<int, std::unique_ptr<Fixture>>;
    auto& slot = made[n];
    if (!slot) {
        made.clear();  // one big vault in memory at a time
        kiv::bench::ensure_offscreen_app();
        made[n] = std::make_unique<Fixture>(n);
        return *made[n];
    }
    return *slot;
}

// Typing the last letter of a term, then taking it back: the two texts alternate. `typed` and
// `shorter` decide how many rows stay (most of them for "example", few for a number).
void run_keystrokes(benchmark::State& state, const QString& shorter, const QString& typed,
                    const char* sort_col, bool paint = true) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    kiv::ui::MainWindow& w = *f.window;
    w.search_entry()->clear();
    if (sort_col != nullptr && w.sort_col() != std::optional<std::string>(sort_col)) {
        kiv::test::MainWindowPeer::sort_by(w, sort_col);
    }
    bool flip = false;
    for (auto _ : state) {
        w.search_entry()->setText(flip ? shorter : typed);
        if (paint) QCoreApplication::processEvents();  // the view lays out and paints the rows
        flip = !flip;
    }
    state.counters["shown"] = w.tree_model()->rowCount();
    w.search_entry()->clear();
}

void BM_KeystrokeManyRows(benchmark::State& state) {
    run_keystrokes(state, "exampl", "example", nullptr);
}
void BM_KeystrokeFewRows(benchmark::State& state) {
    run_keystrokes(state, "user12", "user123", nullptr);
}
void BM_KeystrokeSortedBySite(benchmark::State& state) {
    run_keystrokes(state, "exampl", "example", "site");
}
void BM_KeystrokeTwoTermsSortedByUpdated(benchmark::State& state) {
    run_keystrokes(state, "exam user", "exam user1", "updated");
}
// The same keystroke without the repaint: terms, filter, model and view reset, counts.
void BM_KeystrokeManyRowsNoPaint(benchmark::State& state) {
    run_keystrokes(state, "exampl", "example", nullptr, /*paint=*/false);
}

// After a store change: every entry read again, then the same filtering.
void BM_FullRefresh(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        f.window->_refresh_list();
        QCoreApplication::processEvents();
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_KeystrokeManyRows)->Apply(sizes);
BENCHMARK(BM_KeystrokeFewRows)->Apply(sizes);
BENCHMARK(BM_KeystrokeSortedBySite)->Apply(sizes);
BENCHMARK(BM_KeystrokeTwoTermsSortedByUpdated)->Apply(sizes);
BENCHMARK(BM_KeystrokeManyRowsNoPaint)->Apply(sizes);
BENCHMARK(BM_FullRefresh)->Apply(sizes);
