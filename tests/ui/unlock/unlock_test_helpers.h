#pragma once

// Shared pieces of the unlock screen tests: the application on the offscreen platform, vault
// files made once per test program and copied for each test (key derivations are slow), widget
// look-ups by text, a stand-in for the main window, and in-memory quick unlock backends.

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "quick_unlock/consent_verifier.h"
#include "quick_unlock/key_store.h"
#include "support/test_env.h"
#include "vault/store/password_store.h"

namespace kiv::ui {
class WindowSwitcher;
}

namespace kiv::test {

inline constexpr const char* LONG_MASTER = "long enough master pw";  // 21 characters
inline constexpr const char* SHORT_MASTER = "short-pw";              // 8 characters

// Creates the QApplication (offscreen unless a platform is set) on first use.
void ensure_gui_app();
// Runs pending events, deferred deletions included.
void flush_events();

struct VaultTemplates {
    std::filesystem::path with_recovery;      // format 2, LONG_MASTER, one entry, recovery code on
    std::string recovery_code;                // its recovery code
    std::filesystem::path short_no_recovery;  // format 2, SHORT_MASTER, no recovery code
    std::filesystem::path legacy_short;       // format 1, SHORT_MASTER, one entry
};
// Made once per test program.
const VaultTemplates& vault_templates();

// Copies `templ` into `dir` as "vault.dat" and makes it DATA_FILE; returns the path.
std::filesystem::path use_vault_copy(const std::filesystem::path& templ, const TempDir& dir);
// Points DATA_FILE at `path` (which need not exist).
void use_data_file(const std::filesystem::path& path);

// The button under `root` (windows included) whose text is `text` and that is shown with its
// window (not on a page taken out or hidden), or nullptr.
QPushButton* find_button(const QWidget* root, const QString& text);
// Every visible top-level widget of the application of type T.
template <typename T>
T* find_top_level() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t != nullptr && t->isVisible()) return t;
    }
    return nullptr;
}

// Stands in for the main window: remembers the store it was built on.
class FakeMainWindow : public QWidget {
    Q_OBJECT
public:
    explicit FakeMainWindow(PasswordStore& s) : store(&s) { setWindowTitle("fake main"); }
    PasswordStore* store;
    static int built;
};

// A switcher whose main window is a FakeMainWindow.
std::unique_ptr<ui::WindowSwitcher> make_test_switcher();

// The quick unlock key store, in memory.
class MemoryKeyStore : public quick_unlock::KeyStore {
public:
    std::optional<Secret> load_key() override {
        if (!key) return std::nullopt;
        return key->copy();
    }
    void store_key(const Secret& k) override { key = k.copy(); }
    void delete_key() override { key.reset(); }
    std::optional<Secret> key;
};

// A consent verifier that answers `result` at once, and `availability` when asked for it.
class FixedConsentVerifier : public quick_unlock::ConsentVerifier {
public:
    explicit FixedConsentVerifier(std::string r) : result(std::move(r)) {}
    std::string verify(const std::string& message, quick_unlock::NativeWindow window) override {
        last_message = message;
        last_window = window;
        return result;
    }
    quick_unlock::ConsentAvailability check_availability() override {
        ++availability_checks;
        return availability;
    }
    std::string result;
    std::string last_message;
    quick_unlock::NativeWindow last_window = 0;
    quick_unlock::ConsentAvailability availability = quick_unlock::ConsentAvailability::available;
    std::atomic<int> availability_checks{0};
};

}  // namespace kiv::test
