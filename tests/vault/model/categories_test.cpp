/*
 * Checks the operations on the category list, a JSON array of records with key, label, icon and
 * colour, and the lookup that turns a key into a record. The editing calls work in place on the
 * list and report by a bool whether they did anything; remove also takes the entries, because
 * those of the deleted category must be given another one. Most tests start from a fresh copy of
 * the nine defaults, so the first added record lands at index 9.
 */
#include "vault/model/categories.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "vault/model/default_categories.h"

namespace kiv {
namespace {

// Uses the key as the label too, so that a test on order or fallback needs to give one string per
// record.
Json category(const std::string& key) {
    return {{"key", key}, {"label", key}, {"icon", "x"}, {"color", "#000000"}};
}

// Reduces a list to its keys in order, so that a move can be compared with a short literal.
Json keys_of(const Json& categories) {
    Json keys = Json::array();
    for (const auto& c : categories)
        keys.push_back(c["key"]);
    return keys;
}

TEST(CategoryList, AddRotatesIconsAndColoursFromTheNineDefaults) {
    Json cats = vault::default_categories_copy();
    // The label is trimmed of ASCII blanks and of the ideographic space U+3000 before it is
    // stored.
    ASSERT_TRUE(category_list::add(cats, "  趣味\u3000"));
    ASSERT_TRUE(category_list::add(cats, "次"));
    ASSERT_EQ(cats.size(), 11u);
    EXPECT_EQ(cats[9]["label"], "趣味");
    // The number of records before the add picks the icon and colour: 9 gives the link icon, and
    // 10 starts the icons again while the colours run on.
    EXPECT_EQ(cats[9]["icon"], "🔗");
    EXPECT_EQ(cats[9]["color"], "#795548");
    EXPECT_EQ(cats[10]["icon"], "📁");
    EXPECT_EQ(cats[10]["color"], "#3f51b5");
    const std::regex key_form("c_[0-9a-f]{10}");
    EXPECT_TRUE(std::regex_match(cats[9]["key"].get<std::string>(), key_form));
    EXPECT_NE(cats[9]["key"], cats[10]["key"]);
    // A find result of 0 means the text begins with the key member, which fixes the member order
    // of a new record.
    EXPECT_EQ(json_text::dump_compact(cats[10]).find(R"({"key": )"), 0u);
}

TEST(CategoryList, RefusalsChangeNothing) {
    const Json cats = vault::default_categories_copy();
    const EntryList entries =
        entry_list_from_json(Json::array({{{"category", "card"}}, {{"category", "web"}}}));
    // The operations share one signature taking both the list and the entries, so the loop can
    // check after each refusal that neither was touched.
    struct Case {
        const char* name;
        std::function<bool(Json&, EntryList&)> op;
    };
    // The moves are refused rather than clamped: "web" is at index 0, so -1 leaves the list, as
    // does "bank" at index 3 moved by 100. A remove needs a known key and a known, different
    // target.
    const Case cases[] = {
        {"add blank", [](Json& c, EntryList&) { return category_list::add(c, " \t\u3000"); }},
        {"add empty", [](Json& c, EntryList&) { return category_list::add(c, ""); }},
        {"rename blank", [](Json& c, EntryList&) { return category_list::rename(c, "web", " "); }},
        {"rename unknown", [](Json& c, EntryList&) { return category_list::rename(c, "zz", "x"); }},
        {"delete unknown",
         [](Json& c, EntryList& e) { return category_list::remove(c, e, "zz", "other"); }},
        {"delete to unknown",
         [](Json& c, EntryList& e) { return category_list::remove(c, e, "card", "zz"); }},
        {"delete onto itself",
         [](Json& c, EntryList& e) { return category_list::remove(c, e, "card", "card"); }},
        {"move first up", [](Json& c, EntryList&) { return category_list::move(c, "web", -1); }},
        {"move last down", [](Json& c, EntryList&) { return category_list::move(c, "other", 1); }},
        {"move far", [](Json& c, EntryList&) { return category_list::move(c, "bank", 100); }},
        {"move unknown", [](Json& c, EntryList&) { return category_list::move(c, "zz", 1); }},
    };
    for (const auto& c : cases) {
        // Fresh copies for each case keep one wrongly accepted operation from spoiling the cases
        // after it.
        Json cats_copy = cats;
        EntryList entries_copy = entries;
        EXPECT_FALSE(c.op(cats_copy, entries_copy)) << c.name;
        EXPECT_EQ(cats_copy, cats) << c.name;
        EXPECT_EQ(entries_copy, entries) << c.name;
    }
}

// With a single category there is no other one to take over its entries, so remove returns false
// and the record stays.
TEST(CategoryList, DeletingTheLastCategoryIsRefused) {
    Json cats = Json::array({category("only")});
    EntryList entries;
    EXPECT_FALSE(category_list::remove(cats, entries, "only", "other"));
    EXPECT_EQ(cats.size(), 1u);
}

TEST(CategoryList, RenameKeepsKeyIconAndColour) {
    Json cats = vault::default_categories_copy();
    ASSERT_TRUE(category_list::rename(cats, "web", "  ウェブ "));
    EXPECT_EQ(cats[0],
              (Json{{"key", "web"}, {"label", "ウェブ"}, {"icon", "🌐"}, {"color", "#2196f3"}}));
}

TEST(CategoryList, DeleteMovesEntriesWhichKeepTheirMembers) {
    Json cats = vault::default_categories_copy();
    // The card entry carries members that the target category has no use for; they must survive
    // the move, so that no data is lost with the category.
    const Json card = {{"category", "card"}, {"card_number", "4111"}, {"site", "VISA ••••4111"}};
    EntryList entries =
        entry_list_from_json(Json::array({card, {{"category", "web"}}, {{"site", "no category"}}}));
    ASSERT_TRUE(category_list::remove(cats, entries, "card", "other"));
    EXPECT_FALSE(category_list::contains(cats, "card"));
    EXPECT_EQ(cats.size(), 8u);
    Json moved = card;
    moved["category"] = "other";
    EXPECT_EQ(entries[0].to_json(), moved);
    // The category is replaced where it stood. Had it been erased and added again, it would no
    // longer be the first member.
    EXPECT_EQ(entries[0].member(0).name, "category");
    EXPECT_EQ(entries[1].value("category"), "web");
    // An entry without a category does not gain one, since it never belonged to the deleted key.
    EXPECT_FALSE(entries[2].contains("category"));
}

TEST(CategoryList, MoveSwapsNeighbours) {
    Json cats = Json::array({category("a"), category("b"), category("c")});
    // Positions are found by key at each call: a, b, c becomes b, a, c, and moving "a" down by one
    // from its new place gives b, c, a.
    ASSERT_TRUE(category_list::move(cats, "b", -1));
    EXPECT_EQ(keys_of(cats), Json::array({"b", "a", "c"}));
    ASSERT_TRUE(category_list::move(cats, "a", 1));
    EXPECT_EQ(keys_of(cats), Json::array({"b", "c", "a"}));
}

TEST(CategoryList, EnsureKeyAppendsOnlyUnknownKeys) {
    Json cats = vault::default_categories_copy();
    // False means that the key was already there and nothing was appended.
    EXPECT_FALSE(category_list::ensure_key(cats, "web"));
    EXPECT_EQ(cats.size(), 9u);
    EXPECT_TRUE(category_list::ensure_key(cats, "c_0123456789"));
    EXPECT_TRUE(category_list::ensure_key(cats, "c_abcdefabcd"));
    // With no label known, the key serves as the label; icon and colour follow the position, as
    // they do for add.
    EXPECT_EQ(cats[9], (Json{{"key", "c_0123456789"},
                             {"label", "c_0123456789"},
                             {"icon", "🔗"},
                             {"color", "#795548"}}));
    EXPECT_EQ(cats[10]["icon"], "📁");
    EXPECT_EQ(cats[10]["color"], "#3f51b5");
}

TEST(CategoryList, IconAndColourWrapAround) {
    // Icons come round to the first at position 10 and colours at position 15, so the two lists
    // cycle independently of each other.
    EXPECT_EQ(category_list::make_category("k", "l", 10)["icon"], NEW_CAT_ICONS[0]);
    EXPECT_EQ(category_list::make_category("k", "l", 15)["color"], CAT_COLOR_PRESETS[0]);
    EXPECT_EQ(category_list::make_category("k", "l", 24)["icon"], "🏷️");
    EXPECT_EQ(category_list::make_category("k", "l", 26)["color"], "#009688");
}

TEST(CategoryList, FallbackKey) {
    // "other" is preferred when the list has it, then the first record's key. An empty list still
    // yields "other", so callers get a key in each of these cases.
    EXPECT_EQ(category_list::fallback_key(vault::default_categories_copy()), "other");
    EXPECT_EQ(category_list::fallback_key(Json::array({category("x"), category("y")})), "x");
    EXPECT_EQ(category_list::fallback_key(Json::array()), "other");
}

TEST(ResolveCat, KnownKeyGivesTheRecord) {
    const Json cats = vault::default_categories_copy();
    EXPECT_EQ(resolve_cat(cats, "bank"), cats[3]);
}

TEST(ResolveCat, UnknownKeyGivesAStablePlaceholder) {
    const Json cats = vault::default_categories_copy();
    const Json p = resolve_cat(cats, "c_deadbeef00");
    EXPECT_EQ(p["key"], "c_deadbeef00");
    EXPECT_EQ(p["label"], "c_deadbeef00");
    EXPECT_EQ(p["icon"], "❓");
    // The colour depends on the key alone, so an unknown category looks the same each time it is
    // resolved.
    EXPECT_EQ(resolve_cat(cats, "c_deadbeef00")["color"], p["color"]);
    std::set<std::string> presets(CAT_COLOR_PRESETS.begin(), CAT_COLOR_PRESETS.end());
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string color{placeholder_color("key" + std::to_string(i))};
        EXPECT_TRUE(presets.count(color)) << color;
        seen.insert(color);
    }
    EXPECT_GT(seen.size(), 10u);  // the hash spreads keys over the presets
}

TEST(CatAll, IsTheSidebarPseudoCategory) {
    // The whole record is compared, so an extra member or a changed one fails as well.
    EXPECT_EQ(CAT_ALL.to_json(),
              (Json{{"key", "all"}, {"label", "すべて"}, {"icon", "★"}, {"color", "#8888aa"}}));
}

}  // namespace
}  // namespace kiv
