#include "ui/main/main_window_test_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QTest>
#include <QTreeView>

#include "app/config.h"
#include "app/data_file.h"
#include "ui/main/entry_list_model.h"
#include "vault/store/store_test_peer.h"

namespace kiv::test {

const std::filesystem::path& shared_vault_path() {
    static TempDir dir;
    static const std::filesystem::path path = dir / "vault.dat";
    return path;
}

PasswordStore& shared_store() {
    static PasswordStore* store = [] {
        app::DATA_FILE = shared_vault_path();
        auto* s = new PasswordStore;
        s->setup(MASTER, /*want_recovery=*/false);
        return s;
    }();
    return *store;
}

Json standard_entry(const std::string& category, const std::string& site, const std::string& user,
                    const std::string& password, const std::string& note,
                    const std::string& updated) {
    Json e = Json::object();
    if (!category.empty()) e["category"] = category;
    e["site"] = site;
    e["user"] = user;
    e["password"] = password;
    e["note"] = note;
    e["updated"] = updated;
    return e;
}

Json card_entry(const std::string& number, const std::string& holder) {
    Json e = Json::object();
    e["category"] = "card";
    e["card_brand"] = "VISA";
    e["card_number"] = number;
    e["expiry_mm_yy"] = "12/30";
    e["cardholder"] = holder;
    e["csc"] = "123";
    e["note"] = "";
    e["site"] = "VISA ••••" + number.substr(number.size() >= 4 ? number.size() - 4 : 0);
    e["user"] = holder;
    e["password"] = "";
    e["updated"] = "2024-01-01 10:00";
    return e;
}

Json bank_entry(const std::string& bank, const std::string& branch, const std::string& account) {
    Json e = Json::object();
    e["category"] = "bank";
    e["bank_name"] = bank;
    e["branch_name"] = branch;
    e["account_number"] = account;
    e["bank_holder"] = "";
    e["bank_deposit_type"] = "普通";
    e["note"] = "";
    e["site"] = bank;
    e["user"] = branch + " ／ " + account;
    e["password"] = "";
    e["updated"] = "2024-01-01 10:00";
    return e;
}

void load_lists(PasswordStore& store, const Json& entries, const Json& categories) {
    Json raw = Json::object();
    raw["entries"] = entries;
    raw["categories"] = categories;
    test::StorePeer::load_payload(store, raw);
}

std::vector<QString> column_texts(const ui::MainWindow& w, int column) {
    std::vector<QString> out;
    const auto* model = w.tree_model();
    for (int r = 0; r < model->rowCount(); ++r)
        out.push_back(model->index(r, column).data().toString());
    return out;
}

std::vector<int> shown_indexes(const ui::MainWindow& w) {
    std::vector<int> out;
    const auto* model = w.tree_model();
    for (int r = 0; r < model->rowCount(); ++r)
        out.push_back(model->index(r, 0).data(ui::EntryListModel::StoreIndexRole).toInt());
    return out;
}

void select_row(ui::MainWindow& w, int row) {
    const QModelIndex index = w.tree_model()->index(row, 0);
    w.tree()->selectionModel()->select(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w.tree()->setCurrentIndex(index);
}

void MainWindowFixture::SetUp() {
    ensure_gui_app();
    app::DATA_FILE = shared_vault_path();
    PasswordStore& s = shared_store();
    // A test before may have locked it.
    if (!s.is_unlocked()) {
        ASSERT_TRUE(s.login(MASTER)) << "the shared vault no longer unlocks";
    }
    load_lists(s, Json::array());
    // No lock and no clearing unless a test asks for them.
    app::save_auto_lock_minutes(0);
    app::save_clipboard_clear_seconds(0);
    durations = std::make_unique<ui::ScopedTimerDurations>(ui::TimerDurations{});
    QGuiApplication::clipboard()->clear();
}

void MainWindowFixture::TearDown() {
    window.reset();
    flush_events();
    durations.reset();
    app::DATA_FILE = shared_vault_path();
}

void MainWindowFixture::use_durations(const ui::TimerDurations& d) {
    durations.reset();  // the previous scope puts its values back first
    durations = std::make_unique<ui::ScopedTimerDurations>(d);
}

ui::MainWindow& MainWindowFixture::open_window(bool show,
                                               std::optional<ui::MainWindowOpeners> openers) {
    window = openers ? std::make_unique<ui::MainWindow>(shared_store(), std::move(*openers))
                     : std::make_unique<ui::MainWindow>(shared_store());
    if (show) {
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    return *window;
}

}  // namespace kiv::test
