// The password check-up dialog over a vault of 100,000 entries, offscreen: opening it (the
// check-up, the rows, the first paint) and running it again as a save from it does. The goal is
// at most 200 ms for each.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "support/offscreen_app.h"
#include "ui/main/main_window.h"
#include "ui/settings/password_checkup_dialog.h"
#include "ui/settings/password_checkup_dialog_peer.h"
#include "vault/model/json_text.h"
#include "vault/store/password_store.h"

namespace {

// Logins and cards in which every group of the check-up is large: every 7th login shares one of
// 50 passwords, every 13th is weak, two thirds were last updated years ago, cards run out.
kiv::Json make_entries(int n) {
    kiv::Json entries = kiv::Json::array();
    for (int i = 0; i < n; ++i) {
        const std::string s = std::to_string(i);
        kiv::Json e = kiv::Json::object();
        if (i % 10 == 9) {
            e["category"] = "card";
            e["card_number"] = "4111 1111 1111 " + std::to_string(1000 + i % 9000);
            e["expiry_mm_yy"] = std::to_string(1 + i % 12) + "/" + std::to_string(20 + i % 12);
            e["site"] = "VISA ••••" + std::to_string(1000 + i % 9000);
            e["user"] = "TARO YAMADA";
            e["password"] = "";
        } else {
            e["category"] = "web";
            e["site"] = i % 2 == 0 ? "サービス" + s : "service-" + s + ".example.com";
            e["user"] = "user" + s + "@example.com";
            e["password"] = i % 7 == 0    ? "Shared-Password-" + std::to_string(i % 50)
                            : i % 13 == 0 ? "pw" + s
                                          : "Unique-Pässwörd-" + s + "-xyz";
        }
        e["updated"] = std::string(i % 3 == 2 ? "2099" : "2019") + "-06-15 12:00";
        entries.push_back(std::move(e));
    }
    return entries;
}

struct Fixture : kiv::bench::WindowOnStore {
    explicit Fixture(int n) : WindowOnStore(make_entries(n)) {}
};

Fixture& fixture() {
    // Kept to the end of the process like the application itself: windows destroyed by static
    // destructors would outlive the parts of Qt they need.
    static Fixture* made = [] {
        kiv::bench::ensure_offscreen_app();
        return new Fixture(100000);
    }();
    return *made;
}

void BM_OpenCheckup(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto* d = new kiv::ui::PasswordCheckupDialog(f.window.get());
        QCoreApplication::processEvents();  // laid out and painted
        state.PauseTiming();
        delete d;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// What a save from the dialog costs it: the check-up again and the rows redrawn.
void BM_CheckupAfterSave(benchmark::State& state) {
    Fixture& f = fixture();
    auto* d = new kiv::ui::PasswordCheckupDialog(f.window.get());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        kiv::test::PasswordCheckupDialogPeer::_run(*d);
        QCoreApplication::processEvents();
    }
    delete d;
    QCoreApplication::processEvents();
}

// The whole of a save's refresh as the user waits for it: the main window's list, then the
// check-up.
void BM_MainListAndCheckupAfterSave(benchmark::State& state) {
    Fixture& f = fixture();
    auto* d = new kiv::ui::PasswordCheckupDialog(f.window.get());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        f.window->_refresh_list();
        kiv::test::PasswordCheckupDialogPeer::_run(*d);
        QCoreApplication::processEvents();
    }
    delete d;
    QCoreApplication::processEvents();
}

}  // namespace

BENCHMARK(BM_OpenCheckup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckupAfterSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainListAndCheckupAfterSave)->Unit(benchmark::kMillisecond);
