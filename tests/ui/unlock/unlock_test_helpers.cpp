#include "ui/unlock/unlock_test_helpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <fstream>

#include "app/data_file.h"
#include "ui/common/window_switcher.h"
#include "ui/style/fonts.h"
#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"
#include "vault/crypto/key_derivation.h"

namespace kiv::test {

int FakeMainWindow::built = 0;

void ensure_gui_app() {
    if (QApplication::instance() != nullptr) return;
    // On the offscreen platform, a screen of a desktop's size at 100 % (1920 x 1200) unless the
    // run names a screen file of its own in KIV_TEST_SCREEN (Wine passes no QT_ variable on to
    // a Windows program, so the screen cannot come through QT_QPA_PLATFORM there).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        QByteArray screen = qgetenv("KIV_TEST_SCREEN");
        if (screen.isEmpty()) screen = KIV_TEST_DESKTOP_SCREEN;
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen);
    }
    static int argc = 1;
    static char name[] = "kiv_ui_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    // The windows are tested with the application font the program installs at start.
    ui::install_application_font();
}

void flush_events() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void use_data_file(const std::filesystem::path& path) {
    app::DATA_FILE = path;
}

std::filesystem::path use_vault_copy(const std::filesystem::path& templ, const TempDir& dir) {
    const auto path = dir / "vault.dat";
    // By content: mingw-w64's copy_file refuses an existing target even when told to replace it.
    write_file(path, read_file(templ));
    use_data_file(path);
    return path;
}

namespace {

Json one_entry() {
    Json e = Json::object();
    e["category"] = "web";
    e["site"] = "example.com";
    e["user"] = "alice";
    e["password"] = "pw1";
    e["note"] = "";
    e["updated"] = "2024-01-01 10:00";
    return e;
}

VaultTemplates make_templates() {
    static TempDir dir;
    // Building the templates moves DATA_FILE; the test that asked for them keeps its own.
    const std::filesystem::path callers_data_file = app::DATA_FILE;
    VaultTemplates t;
    t.with_recovery = dir / "with_recovery.dat";
    use_data_file(t.with_recovery);
    {
        PasswordStore store;
        auto code = store.setup(LONG_MASTER, true);
        t.recovery_code = std::string(code->view());
        store.upsert_entry(std::nullopt, one_entry());
    }
    t.short_no_recovery = dir / "short_no_recovery.dat";
    use_data_file(t.short_no_recovery);
    {
        PasswordStore store;
        store.setup(SHORT_MASTER, false);
    }
    // Format 1: the payload directly under the master password's key, the plain verifier.
    t.legacy_short = dir / "legacy.dat";
    {
        const std::string salt = vault::new_salt();
        const Secret derived = vault::derive_bytes(SHORT_MASTER, salt);
        const Secret kek = vault::key_from_derived(derived);
        Json payload = Json::object();
        payload["entries"] = Json::array({one_entry()});
        const Fernet f(kek.view());
        Json raw = Json::object();
        raw["salt"] = crypto::b64_encode(salt);
        raw["master_hash"] = crypto::b64_encode(derived.view());
        raw["entries"] = f.encrypt(payload.dump());
        std::ofstream(t.legacy_short, std::ios::binary) << raw.dump();
    }
    use_data_file(callers_data_file.empty() ? dir / "none.dat" : callers_data_file);
    return t;
}

}  // namespace

const VaultTemplates& vault_templates() {
    static const VaultTemplates t = make_templates();
    return t;
}

QPushButton* find_button(const QWidget* root, const QString& text) {
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        if (b->text() == text && b->isVisibleTo(b->window())) return b;
    }
    return nullptr;
}

std::unique_ptr<ui::WindowSwitcher> make_test_switcher() {
    auto s = std::make_unique<ui::WindowSwitcher>();
    s->set_main_window_factory([](PasswordStore& store) -> QWidget* {
        ++FakeMainWindow::built;
        return new FakeMainWindow(store);
    });
    return s;
}

}  // namespace kiv::test
