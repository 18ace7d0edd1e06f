#pragma once

// The category list of a new vault, and the making of new category keys.

#include <array>
#include <string>
#include <string_view>

#include "vault/model/json_text.h"

namespace kiv::vault {

struct StoredCategory {
    std::string_view key;
    std::string_view label;
    std::string_view icon;
    std::string_view color;
};

inline constexpr std::array<StoredCategory, 9> DEFAULT_STORED_CATEGORIES{{
    {"web", "Webサービス", "🌐", "#2196f3"},
    {"app", "アプリ・ソフト", "📱", "#00bcd4"},
    {"card", "クレジットカード", "💳", "#e91e63"},
    {"bank", "銀行・金融", "🏦", "#ff9800"},
    {"work", "仕事・業務", "🏢", "#4caf50"},
    {"pc", "PC・機器", "🔑", "#9c27b0"},
    {"sns", "メール・SNS", "📧", "#03a9f4"},
    {"private", "プライベート", "🏠", "#ff5722"},
    {"other", "未分類", "📂", "#607d8b"},
}};

// A new JSON list of the nine default category records (key, label, icon, color).
Json default_categories_copy();

// "c_" and the first ten lower-case hex digits of a new random version 4 UUID.
std::string new_category_key();

}  // namespace kiv::vault
