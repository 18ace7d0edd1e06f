#pragma once

// Categories as the windows see them (the sidebar rows, the category of an entry's row) and the
// operations that change the ordered category list. The list operations work on the JSON lists
// themselves and never save; the store wraps them and saves when they succeed. Every refusal
// answers false and leaves the lists exactly as they were.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "vault/model/entry.h"
#include "vault/model/json_text.h"

namespace kiv {

// A category given by the program, never stored in the list.
struct BuiltinCategory {
    std::string_view key;
    std::string_view label;
    std::string_view icon;
    std::string_view color;

    Json to_json() const;
};

// The sidebar's pseudo-category for all entries.
inline constexpr BuiltinCategory CAT_ALL{"all", "すべて", "\u2605", "#8888aa"};

inline constexpr std::array<std::string_view, 15> CAT_COLOR_PRESETS{
    "#2196f3", "#00bcd4", "#e91e63", "#ff9800", "#4caf50", "#9c27b0", "#03a9f4", "#ff5722",
    "#607d8b", "#795548", "#3f51b5", "#009688", "#cddc39", "#ffc107", "#8bc34a"};

inline constexpr std::array<std::string_view, 10> NEW_CAT_ICONS{
    "\U0001F4C1", "\U0001F4CC", "\u2B50",           "\U0001F516", "\U0001F3F7\uFE0F",
    "\u2728",     "\U0001F4BC", "\U0001F5C2\uFE0F", "\U0001F4CB", "\U0001F517"};

// Icon of a key that no category has.
inline constexpr std::string_view PLACEHOLDER_CAT_ICON = "\u2753";

// CAT_ALL followed by the categories of the list (copies).
Json sidebar_category_rows(const Json& categories);

// The category record of the list with that key, or a placeholder: key and label are the key,
// icon "❓", and a preset colour picked by a hash of the key (the same colour for the same key).
Json resolve_cat(const Json& categories, std::string_view key);

// The preset colour a placeholder for `key` shows.
std::string_view placeholder_color(std::string_view key);

namespace category_list {

// Position of the category with that key, or npos.
inline constexpr std::size_t npos = static_cast<std::size_t>(-1);
std::size_t find(const Json& categories, std::string_view key);
bool contains(const Json& categories, std::string_view key);
// "other" when such a category exists, else the first category's key, else "other".
std::string fallback_key(const Json& categories);

// A new category record with the icon and colour for position `i` of the list.
Json make_category(std::string key, std::string label, std::size_t i);

// Appends a category with a new key and the trimmed label; false for a blank label.
bool add(Json& categories, std::string_view label);
// Sets the trimmed label of the category with that key; false for a blank label or unknown key.
bool rename(Json& categories, std::string_view key, std::string_view new_label);
// Removes `key` and moves its entries to `move_to`; false when only one category is left, when
// either key is unknown, or when both are the same.
bool remove(Json& categories, EntryList& entries, std::string_view key, std::string_view move_to);
// Swaps the category with its neighbour `delta` places away; false for an unknown key or a
// target outside the list.
bool move(Json& categories, std::string_view key, int delta);
// Appends a category labelled with the key itself when no category has it; true when appended.
bool ensure_key(Json& categories, std::string_view key);

}  // namespace category_list
}  // namespace kiv
