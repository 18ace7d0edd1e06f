#include "ui/entry/entry_record.h"

#include <openssl/crypto.h>

#include <initializer_list>

#include "ui/common/qt_text.h"
#include "ui/common/totp_code.h"
#include "vault/model/entries.h"

namespace kiv::ui::entry {
namespace {

QString member(const Entry& entry, std::string_view key) {
    return qs(entry.text(key));
}

QString first_non_empty(const Entry& entry, std::string_view key, std::string_view fallback) {
    QString value = member(entry, key);
    return value.isEmpty() ? member(entry, fallback) : value;
}

QString value_of(const FieldValues& values, const char* key) {
    const auto it = values.find(key);
    return it != values.end() ? it->second : QString();
}

bool any_empty(std::initializer_list<const QString*> texts) {
    for (const QString* t : texts) {
        if (t->isEmpty()) return true;
    }
    return false;
}

}  // namespace

FieldValues values_from_entry(const std::string& mode, const Entry& entry) {
    FieldValues v;
    if (mode == CARD) {
        v["card_brand"] = member(entry, "card_brand");
        v["card_number"] = first_non_empty(entry, "card_number", "password");
        v["expiry"] = member(entry, "expiry_mm_yy");
        v["holder"] = first_non_empty(entry, "cardholder", "user");
        v["csc"] = member(entry, "csc");
    } else if (mode == BANK) {
        v["bank_name"] = first_non_empty(entry, "bank_name", "site");
        v["branch_name"] = member(entry, "branch_name");
        v["account_number"] = first_non_empty(entry, "account_number", "user");
        v["bank_holder"] = member(entry, "bank_holder");
        v["bank_type"] = member(entry, "bank_deposit_type");
    } else {
        v["site"] = member(entry, "site");
        v["user"] = member(entry, "user");
        v["password"] = member(entry, "password");
        v[TOTP] = member(entry, TOTP);
    }
    return v;
}

BuiltRecord build_entry_record(const std::string& cat_key, const FieldValues& values,
                               const QString& note) {
    const std::string note_text = utf8(trimmed(note));
    Json r = Json::object();
    const std::string mode = field_mode_for(cat_key);
    if (mode == CARD) {
        const QString brand = trimmed(value_of(values, "card_brand"));
        const QString number = trimmed(value_of(values, "card_number"));
        const QString expiry = trimmed(value_of(values, "expiry"));
        const QString holder = trimmed(value_of(values, "holder"));
        const QString csc = trimmed(value_of(values, "csc"));
        if (any_empty({&number, &expiry, &holder, &csc})) {
            return {std::nullopt,
                    QStringLiteral("カード番号・有効期限（MM/YY）・名義・CSC はすべて必須です。")};
        }
        r["category"] = CARD;
        r["card_brand"] = utf8(brand);
        r["card_number"] = utf8(number);
        r["expiry_mm_yy"] = utf8(expiry);
        r["cardholder"] = utf8(holder);
        r["csc"] = utf8(csc);
        r["note"] = note_text;
        r["site"] = card_display_site(r["card_brand"].get_ref<const std::string&>(),
                                      r["card_number"].get_ref<const std::string&>());
        r["user"] = r["cardholder"];
        r["password"] = "";
    } else if (mode == BANK) {
        const QString bank = trimmed(value_of(values, "bank_name"));
        const QString branch = trimmed(value_of(values, "branch_name"));
        const QString account = trimmed(value_of(values, "account_number"));
        const QString holder = trimmed(value_of(values, "bank_holder"));
        const QString type = trimmed(value_of(values, "bank_type"));
        if (any_empty({&bank, &branch, &account})) {
            return {std::nullopt, QStringLiteral("銀行名・支店名・口座番号は必須です。")};
        }
        r["category"] = BANK;
        r["bank_name"] = utf8(bank);
        r["branch_name"] = utf8(branch);
        r["account_number"] = utf8(account);
        r["bank_holder"] = utf8(holder);
        r["bank_deposit_type"] = utf8(type);
        r["note"] = note_text;
        r["site"] = r["bank_name"];
        r["user"] = bank_display_user(r["branch_name"].get_ref<const std::string&>(),
                                      r["account_number"].get_ref<const std::string&>());
        r["password"] = "";
    } else {
        const QString site = trimmed(value_of(values, "site"));
        const QString user = trimmed(value_of(values, "user"));
        const QString password = value_of(values, "password");  // never trimmed
        if (any_empty({&site, &user, &password})) {
            return {std::nullopt, QStringLiteral("サービス名・ユーザー名・パスワードは必須です。")};
        }
        r["category"] = cat_key;
        r["site"] = utf8(site);
        r["user"] = utf8(user);
        r["password"] = utf8(password);
        r["note"] = note_text;
        // The key as an otpauth URI, only when one was given (the store puts it before
        // `updated`).
        const QString key_text = value_of(values, TOTP);
        if (!is_blank(key_text)) {
            const std::optional<totp::Parameters> key = read_totp_key(key_text);
            if (!key) {
                wipe_record(r);
                return {std::nullopt, QStringLiteral("2段階認証の鍵を読み取れません")};
            }
            const Secret uri = totp::to_uri(*key);
            r[TOTP] = std::string(uri.view());
        }
    }
    return {std::move(r), QString()};
}

void wipe_record(Json& record) {
    if (!record.is_object()) return;
    for (auto& [key, value] : record.items()) {
        if (!value.is_string()) continue;
        auto& text = value.get_ref<std::string&>();
        if (text.capacity() > 0) OPENSSL_cleanse(text.data(), text.capacity());
        text.clear();
    }
    record = Json();
}

}  // namespace kiv::ui::entry
