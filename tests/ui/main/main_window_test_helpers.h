#pragma once

// Shared pieces of the main window tests (the application itself comes from the unlock test
// helpers): one unlocked vault per test program (its key derivation is the slow part), entry
// records, and a fixture that resets the vault's lists, the settings and the dialog double before
// each test.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "ui/common/timer_durations.h"
#include "ui/main/entry_list_model.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_peer.h"
#include "ui/support/scripted_dialogs.h"
#include "ui/unlock/unlock_test_helpers.h"
#include "ui/widgets/status_line.h"
#include "vault/model/entries.h"
#include "vault/model/json_text.h"
#include "vault/store/password_store.h"

namespace kiv::test {

inline constexpr const char* MASTER = "correct horse battery staple";

// The one store of the test program, set up once on a vault file in a private folder (the
// fixture unlocks it again when a test has locked it).
PasswordStore& shared_store();
const std::filesystem::path& shared_vault_path();

Json standard_entry(const std::string& category, const std::string& site, const std::string& user,
                    const std::string& password = "pw", const std::string& note = "",
                    const std::string& updated = "2024-01-01 10:00");
Json card_entry(const std::string& number, const std::string& holder);
Json bank_entry(const std::string& bank, const std::string& branch, const std::string& account);

// Replaces the store's lists in memory (no save): the entries given, the default categories
// unless `categories` is an array.
void load_lists(PasswordStore& store, const Json& entries, const Json& categories = nullptr);

// What the list shows, top to bottom: one column's texts, and the store indexes.
std::vector<QString> column_texts(const ui::MainWindow& w, int column);
std::vector<int> shown_indexes(const ui::MainWindow& w);
// Selects display row `row` as a click would.
void select_row(ui::MainWindow& w, int row);

// Runs `act` on the dialog of type T as soon as it is up (polled from the event loop, so also
// while a flow waits in the dialog's own loop). Gives up after about two seconds.
template <typename T>
inline void when_up(std::function<void(T*)> act, bool* seen = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, seen, tries] {
        T* d = find_top_level<T>();
        if (d == nullptr && ++*tries < 400) return;
        timer->stop();
        timer->deleteLater();
        if (seen != nullptr) *seen = d != nullptr;
        if (d != nullptr) act(d);
    });
    timer->start();
}

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window on the shared store (not shown unless `show`), with the program's openers unless
    // others are given.
    ui::MainWindow& open_window(bool show = false,
                                std::optional<ui::MainWindowOpeners> openers = std::nullopt);

    PasswordStore& store() { return shared_store(); }
    // Installs `d` for the rest of the test (the fixture's defaults come back afterwards).
    void use_durations(const ui::TimerDurations& d);

    ScopedScriptedDialogs dialogs;
    std::unique_ptr<ui::ScopedTimerDurations> durations;
    std::unique_ptr<ui::MainWindow> window;
};

}  // namespace kiv::test
