#include "ui/settings/settings_test_helpers.h"

#include <QDialog>

#include "quick_unlock/consent_verifier.h"
#include "quick_unlock/pin_file.h"
#include "vault/store/store_test_peer.h"

namespace kiv::test {

void set_lists(PasswordStore& store, const Json& entries, const Json& categories) {
    Json raw = Json::object();
    raw["entries"] = entries;
    raw["categories"] = categories;
    test::StorePeer::load_payload(store, raw);
}

Json category(const std::string& key, const std::string& label, const std::string& icon) {
    Json c = Json::object();
    c["key"] = key;
    c["label"] = label;
    c["icon"] = icon;
    c["color"] = "#2196f3";
    return c;
}

Json entry_in(const std::string& category, const std::string& site) {
    Json e = Json::object();
    if (!category.empty()) e["category"] = category;
    e["site"] = site;
    e["user"] = "u";
    e["password"] = "p";
    e["note"] = "";
    e["updated"] = "2024-01-01 10:00";
    return e;
}

void SettingsFixture::SetUp() {
    ensure_gui_app();
    key_store = std::make_shared<SwitchableKeyStore>();
    quick_unlock::set_pin_key_store(key_store);
    quick_unlock::delete_pin_file();
    consent = std::make_shared<FixedConsentVerifier>("VERIFIED");
    quick_unlock::set_consent_verifier(consent);
    parent = std::make_unique<QWidget>();
    parent->setWindowTitle(QStringLiteral("parent"));
    parent->setGeometry(100, 100, 800, 600);
    parent->show();
}

void SettingsFixture::TearDown() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(w) != nullptr) w->hide();
    }
    parent.reset();
    flush_events();
    quick_unlock::delete_pin_file();
    quick_unlock::set_pin_key_store(nullptr);
    quick_unlock::set_consent_verifier(nullptr);
}

void SettingsFixture::open_vault(const std::filesystem::path& templ, const char* master) {
    vault = use_vault_copy(templ, dir);
    ASSERT_TRUE(store.login(master));
}

std::vector<QString> SettingsFixture::label_texts(const QWidget* root) {
    std::vector<QString> out;
    for (const QLabel* l : root->findChildren<QLabel*>())
        out.push_back(l->text());
    return out;
}

bool SettingsFixture::has_label(const QWidget* root, const QString& text) {
    for (const QLabel* l : root->findChildren<QLabel*>()) {
        if (l->text() == text) return true;
    }
    return false;
}

void SettingsFixture::break_saves() const {
    auto tmp = vault;
    tmp += ".tmp";
    std::filesystem::create_directories(tmp);
}

void SettingsFixture::repair_saves() const {
    auto tmp = vault;
    tmp += ".tmp";
    std::filesystem::remove_all(tmp);
}

}  // namespace kiv::test
