// Where imported entries land: the category of their folder's name, a new one for the folder
// when asked, else the choice for all; cards always in "card".

#include "vault/import_formats/category_assignment.h"

#include <gtest/gtest.h>

#include "vault/model/default_categories.h"

namespace kiv::import_formats {
namespace {

Json record(const char* site, const char* note = "") {
    return Json{{"site", site},
                {"user", "u"},
                {"password", "p"},
                {"note", note},
                {"updated", "2026-01-01 00:00"}};
}

ForeignImport imported_fixture() {
    ForeignImport imported;
    imported.records.push_back(record("https://a.example/"));               // web address
    imported.records.push_back(record("社内ポータル", "https://portal/"));  // title, URL in note
    imported.records.push_back(record("ルーター"));                         // no address
    imported.records.push_back(record("x.example.com"));                    // folder of a category
    imported.records.push_back(record("y"));                                // folder, no category
    imported.records.push_back(record("z"));                                // same folder again
    Json card = Json{{"card_brand", "Visa"}, {"card_number", "4111"}, {"site", "Visa ••••4111"}};
    imported.records.push_back(card);
    imported.folders = {"", "", "", "  仕事・業務 ", "趣味", "趣味", "仕事・業務"};
    return imported;
}

std::vector<std::string> keys_of(const CategoryPlan& plan) {
    std::vector<std::string> keys;
    for (const Json& r : plan.records) {
        EXPECT_EQ(r.begin().key(), "category");
        keys.push_back(r["category"].get<std::string>());
    }
    return keys;
}

TEST(CategoryAssignment, TheOneThatFitsFoldersByNameCardsInCard) {
    const Json categories = vault::default_categories_copy();
    const CategoryPlan plan = assign_categories(imported_fixture(), categories, {});
    EXPECT_EQ(keys_of(plan),
              (std::vector<std::string>{"web", "web", "other", "work", "other", "other", "card"}));
    EXPECT_TRUE(plan.new_categories.empty());
    EXPECT_EQ(plan.records[0]["site"], "https://a.example/");
    EXPECT_EQ(plan.records[0].size(), 6u);
}

TEST(CategoryAssignment, FoldersBecomeCategoriesWhenAsked) {
    const Json categories = vault::default_categories_copy();
    const CategoryPlan plan = assign_categories(imported_fixture(), categories,
                                                {.folders_as_categories = true, .key = "private"});
    const auto keys = keys_of(plan);
    ASSERT_EQ(plan.new_categories.size(), 1u);
    const Json& made = plan.new_categories[0];
    EXPECT_EQ(made["label"], "趣味");
    const std::string key = made["key"].get<std::string>();
    EXPECT_EQ(key.rfind("c_", 0), 0u);
    EXPECT_EQ(key.size(), 12u);
    EXPECT_EQ(made["icon"], "\U0001F517");  // the icon for position 9 of the list
    EXPECT_EQ(keys, (std::vector<std::string>{"private", "private", "private", "work", key, key,
                                              "card"}));
}

TEST(CategoryAssignment, LabelsMatchTrimmedAndWithoutLetterCase) {
    Json categories = Json::array(
        {Json{{"key", "misc"}, {"label", "Misc"}}, Json{{"key", "k1"}, {"label", " Shopping "}}});
    ForeignImport imported;
    imported.records.push_back(record("a"));
    imported.records.push_back(record("https://b.example"));
    imported.folders = {"SHOPPING", "none"};
    const CategoryPlan plan = assign_categories(imported, categories, {});
    // No "web" and no "other" category: what fits is the first one.
    EXPECT_EQ(keys_of(plan), (std::vector<std::string>{"k1", "misc"}));
}

// A folder that is one part of a label whose parts are separated by "・" or "／" goes to that
// category; a label of the same name comes first, and the plan says where each folder goes.
TEST(CategoryAssignment, AFolderGoesToTheCategoryOfWhichItIsAPart) {
    Json categories = vault::default_categories_copy();
    categories.push_back(Json{{"key", "k1"}, {"label", "趣味／旅行"}});
    categories.push_back(Json{{"key", "k2"}, {"label", "仕事"}});
    categories.push_back(Json{{"key", "k3"}, {"label", "メールマガジン"}});
    const struct {
        const char* folder;
        const char* key;
    } cases[] = {{"メール", "sns"}, {" sns ", "sns"},      {"業務", "work"}, {"旅行", "k1"},
                 {"仕事", "k2"},    {"マガジン", "other"}, {"銀行", "bank"}, {"・", "other"}};
    ForeignImport imported;
    for (const auto& c : cases) {
        imported.records.push_back(record("x"));
        imported.folders.push_back(c.folder);
    }
    const CategoryPlan plan = assign_categories(imported, categories, {});
    const auto keys = keys_of(plan);
    ASSERT_EQ(keys.size(), std::size(cases));
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i], cases[i].key) << cases[i].folder;
    EXPECT_TRUE(plan.new_categories.empty());
    ASSERT_EQ(plan.folders.size(), std::size(cases));
    EXPECT_EQ(plan.folders[0].folder, "メール");
    EXPECT_EQ(plan.folders[0].key, "sns");
    EXPECT_EQ(plan.folders[5].folder, "マガジン");
    EXPECT_EQ(plan.folders[5].key, "");  // no category of its own: each entry where it fits
}

}  // namespace
}  // namespace kiv::import_formats
