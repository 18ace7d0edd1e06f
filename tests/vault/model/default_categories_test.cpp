/*
 * Guards the built-in category list that a new vault starts with, and the generator of keys for
 * categories added later. The list is compared as serialized text, then changed through one copy
 * to see that the next copy is unaffected. Keys are checked for their form and for repeats over a
 * run of calls.
 */
#include "vault/model/default_categories.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace kiv::vault {
namespace {

// Every default written out as a new vault stores it: keys, labels, icons and colours, in order.
TEST(DefaultCategories, CopyHoldsTheNineRecordsInOrderWithFourMembers) {
    // Comparing text rather than values also pins the member order and the separators.
    EXPECT_EQ(json_text::dump_compact(default_categories_copy()),
              R"([{"key": "web", "label": "Webサービス", "icon": "🌐", "color": "#2196f3"}, )"
              R"({"key": "app", "label": "アプリ・ソフト", "icon": "📱", "color": "#00bcd4"}, )"
              R"({"key": "card", "label": "クレジットカード", "icon": "💳", "color": "#e91e63"}, )"
              R"({"key": "bank", "label": "銀行・金融", "icon": "🏦", "color": "#ff9800"}, )"
              R"({"key": "work", "label": "仕事・業務", "icon": "🏢", "color": "#4caf50"}, )"
              R"({"key": "pc", "label": "PC・機器", "icon": "🔑", "color": "#9c27b0"}, )"
              R"({"key": "sns", "label": "メール・SNS", "icon": "📧", "color": "#03a9f4"}, )"
              R"({"key": "private", "label": "プライベート", "icon": "🏠", "color": "#ff5722"}, )"
              R"({"key": "other", "label": "未分類", "icon": "📂", "color": "#607d8b"}])");
}

TEST(DefaultCategories, EachCopyIsIndependent) {
    Json first = default_categories_copy();
    // Both a nested value and the array itself are changed, so a copy that shared either would
    // show it below.
    first[0]["label"] = "changed";
    first.erase(1);
    const Json second = default_categories_copy();
    EXPECT_EQ(second.size(), 9u);
    EXPECT_EQ(second[0]["label"], "Webサービス");
}

TEST(DefaultCategories, NewKeysAreTenHexDigitsOfARandomUuid) {
    const std::regex shape("c_[0-9a-f]{10}");
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        const std::string key = new_category_key();
        EXPECT_TRUE(std::regex_match(key, shape)) << key;
        seen.insert(key);
    }
    // Ten hex digits allow about 1.1 trillion keys. If all of them are random, 500 draws repeat
    // one in roughly nine million runs, so a failure here points to the generator.
    EXPECT_EQ(seen.size(), 500u);
}

}  // namespace
}  // namespace kiv::vault
