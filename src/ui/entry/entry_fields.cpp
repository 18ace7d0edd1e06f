#include "ui/entry/entry_fields.h"

#include <array>

#include "base/text.h"

namespace kiv::ui::entry {
namespace {

struct Carry {
    const char* from_mode;
    const char* to_mode;
    std::array<std::pair<const char*, const char*>, 2> pairs;  // (target key, source key)
};

constexpr std::array<Carry, 6> CROSS_MAP{{
    {STD, CARD, {{{"holder", "user"}, {"card_number", "password"}}}},
    {STD, BANK, {{{"bank_name", "site"}, {"account_number", "user"}}}},
    {CARD, STD, {{{"user", "holder"}, {"password", "card_number"}}}},
    {CARD, BANK, {{{"bank_holder", "holder"}, {"account_number", "card_number"}}}},
    {BANK, STD, {{{"site", "bank_name"}, {"user", "account_number"}}}},
    {BANK, CARD, {{{"holder", "bank_holder"}, {"card_number", "account_number"}}}},
}};

bool space_at(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    return !c.isSurrogate() && kiv::text::is_space(c.unicode());
}

}  // namespace

std::string field_mode_for(std::string_view cat_key) {
    if (cat_key == CARD) return CARD;
    if (cat_key == BANK) return BANK;
    return STD;
}

const std::vector<FieldSpec>& field_specs(const std::string& mode) {
    static const std::vector<FieldSpec> standard{
        {"site", QStringLiteral("サービス名・URL"), false},
        {"user", QStringLiteral("ユーザー名 / メールアドレス"), false},
        {"password", QStringLiteral("パスワード"), true},
        {TOTP, QStringLiteral("2段階認証コード（任意）"), true},
    };
    static const std::vector<FieldSpec> card{
        {"card_brand", QStringLiteral("カード会社名（任意）"), false},
        {"card_number", QStringLiteral("カード番号"), false},
        {"expiry", QStringLiteral("有効期限（MM/YY）"), false},
        {"holder", QStringLiteral("名義"), false},
        {"csc", QStringLiteral("CSC（セキュリティコード）"), true},
    };
    static const std::vector<FieldSpec> bank{
        {"bank_name", QStringLiteral("銀行名"), false},
        {"branch_name", QStringLiteral("支店名"), false},
        {"account_number", QStringLiteral("口座番号"), false},
        {"bank_holder", QStringLiteral("口座名義（任意）"), false},
        {"bank_type", QStringLiteral("預金種別（普通・当座など／任意）"), false},
    };
    if (mode == CARD) return card;
    if (mode == BANK) return bank;
    return standard;
}

QString note_label_for(const std::string& mode) {
    if (mode == BANK) return QStringLiteral("その他・必要事項（暗証番号メモ・用途など／任意）");
    return QStringLiteral("メモ（任意）");
}

std::string record_key(std::string_view field_key) {
    if (field_key == "expiry") return "expiry_mm_yy";
    if (field_key == "holder") return "cardholder";
    if (field_key == "bank_type") return "bank_deposit_type";
    return std::string(field_key);
}

FieldValues cross_map_fields(const std::string& from, const FieldValues& from_values,
                             const std::string& to) {
    FieldValues out;
    for (const Carry& carry : CROSS_MAP) {
        if (from != carry.from_mode || to != carry.to_mode) continue;
        for (const auto& [target, source] : carry.pairs) {
            const auto it = from_values.find(source);
            out[target] = it != from_values.end() ? it->second : QString();
        }
    }
    return out;
}

QString trimmed(const QString& text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && space_at(text, b))
        ++b;
    while (e > b && space_at(text, e - 1))
        --e;
    if (b == 0 && e == text.size()) return text;
    return text.mid(b, e - b);
}

bool is_blank(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!space_at(text, i)) return false;
    }
    return true;
}

bool any_non_blank(const FieldValues& values) {
    for (const auto& [key, value] : values) {
        if (!is_blank(value)) return true;
    }
    return false;
}

void wipe_values(FieldValues& values) {
    for (auto& [key, value] : values) {
        if (!value.isEmpty()) value.fill(QChar(u'\0'));
        value.clear();
    }
    values.clear();
}

}  // namespace kiv::ui::entry
