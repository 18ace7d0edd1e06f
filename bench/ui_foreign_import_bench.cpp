// The import preview, offscreen, over a Bitwarden CSV of 40,000 logins each in a folder of its
// own: opening it (mapping, placing the folders, the first layout) and ticking
// "フォルダーをカテゴリとして取り込む" (40,000 new categories placed and shown).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <chrono>
#include <optional>
#include <string>

#include "support/login_csv.h"
#include "support/offscreen_app.h"
#include "ui/main/foreign_import_dialog.h"
#include "vault/import_formats/foreign_import.h"

namespace {

namespace imp = kiv::import_formats;

struct Fixture : kiv::bench::WindowOnStore {
    Fixture() : WindowOnStore(kiv::Json::array()) {}
    const std::string csv = kiv::bench::one_folder_per_row_csv(40000);
};

Fixture& fixture() {
    // Kept to the end of the process like the application itself (see ui_checkup_bench.cpp).
    static Fixture* made = [] {
        kiv::bench::ensure_offscreen_app();
        return new Fixture();
    }();
    return *made;
}

kiv::ui::ForeignImportDialog* open_preview(Fixture& f) {
    std::optional<imp::ForeignFile> file = imp::read_foreign_text(f.csv);
    auto* d =
        new kiv::ui::ForeignImportDialog(f.window.get(), std::move(*file), f.store.categories(), {},
                                         std::chrono::system_clock::now());
    d->show();
    QCoreApplication::processEvents();  // laid out and painted
    return d;
}

void BM_OpenForeignImportPreview(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        kiv::ui::ForeignImportDialog* d = open_preview(f);
        state.PauseTiming();
        delete d;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_PreviewFoldersAsCategories(benchmark::State& state) {
    Fixture& f = fixture();
    kiv::ui::ForeignImportDialog* d = open_preview(f);
    for (auto _ : state) {
        d->folders_box()->setChecked(!d->folders_box()->isChecked());
        QCoreApplication::processEvents();
    }
    delete d;
    QCoreApplication::processEvents();
}

}  // namespace

BENCHMARK(BM_OpenForeignImportPreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewFoldersAsCategories)->Unit(benchmark::kMillisecond)->UseRealTime();
