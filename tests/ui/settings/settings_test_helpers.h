#pragma once

// Shared pieces of the settings dialog tests: a copy of a prepared vault per test (the key
// derivation of a new vault is the slow part), the store unlocked on it, a parent window, the
// quick unlock key store in memory and its consent verifier, the dialog double, and look-ups of
// dialogs and labels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/support/scripted_dialogs.h"
#include "ui/unlock/unlock_test_helpers.h"
#include "vault/store/password_store.h"

namespace kiv::test {

// A key store that can be told to refuse writes (a locked or missing keyring).
class SwitchableKeyStore : public MemoryKeyStore {
public:
    void store_key(const Secret& k) override {
        if (refuse_writes) throw std::runtime_error("the keyring refused the key");
        MemoryKeyStore::store_key(k);
    }
    std::optional<Secret> load_key() override {
        if (refuse_writes) return std::nullopt;
        return MemoryKeyStore::load_key();
    }
    bool refuse_writes = false;
};

// Replaces the store's entry and category lists in memory (no save).
void set_lists(PasswordStore& store, const Json& entries, const Json& categories);
Json category(const std::string& key, const std::string& label, const std::string& icon);
Json entry_in(const std::string& category, const std::string& site);  // "" -> no member

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies `templ` as the vault file and unlocks the store on it with `master`.
    void open_vault(const std::filesystem::path& templ, const char* master);

    // The visible dialog of type T anywhere in the application, or nullptr.
    template <typename T>
    static T* find_dialog() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* t = qobject_cast<T*>(w); t != nullptr && t->isVisible()) return t;
        }
        return nullptr;
    }
    // Every label text under `root`, top to bottom as created.
    static std::vector<QString> label_texts(const QWidget* root);
    static bool has_label(const QWidget* root, const QString& text);

    // A file whose name the store writes through: a folder in its place makes every save fail.
    void break_saves() const;
    void repair_saves() const;

    TempDir dir;
    std::filesystem::path vault;
    PasswordStore store;
    std::unique_ptr<QWidget> parent;
    std::shared_ptr<SwitchableKeyStore> key_store;
    // The system's confirmation behind quick unlock: available unless a test says otherwise.
    std::shared_ptr<FixedConsentVerifier> consent;
    ScopedScriptedDialogs dialogs;
};

}  // namespace kiv::test
