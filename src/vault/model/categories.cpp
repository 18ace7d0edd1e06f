/*
 * Looks up, displays and edits the ordered JSON list of categories. Nearly everything goes through
 * category_list::find, so a category is identified by its key and by the first record that bears
 * it. The editing functions make their checks before the first change, which is why a false answer
 * leaves the lists untouched. A key without a category can be shown through resolve_cat, which
 * changes nothing, or given a record through ensure_key.
 */
#include "vault/model/categories.h"

#include <cstdint>
#include <utility>

#include "base/text.h"
#include "vault/model/default_categories.h"
#include "vault/model/entries.h"

namespace kiv {

Json BuiltinCategory::to_json() const {
    Json c = Json::object();
    c["key"] = std::string(key);
    c["label"] = std::string(label);
    c["icon"] = std::string(icon);
    c["color"] = std::string(color);
    return c;
}

Json sidebar_category_rows(const Json& categories) {
    Json rows = Json::array();
    rows.push_back(CAT_ALL.to_json());
    for (const auto& c : categories)
        rows.push_back(c);
    return rows;
}

std::string_view placeholder_color(std::string_view key) {
    // FNV-1a over the UTF-8 bytes: fixed for a key, whatever the process or platform.
    std::uint32_t h = 2166136261u;
    // The 32-bit product wraps by design. The colour also depends on how many presets there are
    // and in what order, so editing that table recolours placeholders.
    for (unsigned char ch : key) {
        h ^= ch;
        h *= 16777619u;
    }
    return CAT_COLOR_PRESETS[h % CAT_COLOR_PRESETS.size()];
}

// Returns a copy in both cases; changing it does not change the list.
Json resolve_cat(const Json& categories, std::string_view key) {
    const std::size_t i = category_list::find(categories, key);
    if (i != category_list::npos) return categories[i];
    Json c = Json::object();
    c["key"] = std::string(key);
    c["label"] = std::string(key);
    c["icon"] = std::string(PLACEHOLDER_CAT_ICON);
    c["color"] = std::string(placeholder_color(key));
    return c;
}

namespace category_list {

// Records that are not objects or lack a text key are skipped but still counted, so the answer is
// a true index into the list. A value that is not an array gives npos.
std::size_t find(const Json& categories, std::string_view key) {
    if (!categories.is_array()) return npos;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const Json& c = categories[i];
        if (!c.is_object()) continue;
        const auto it = c.find("key");
        if (it != c.end() && it->is_string() && it->get_ref<const std::string&>() == key) {
            return i;
        }
    }
    return npos;
}

bool contains(const Json& categories, std::string_view key) {
    return find(categories, key) != npos;
}

// The answer may name a category the list does not have, for instance when it is empty; ensure_key
// can add it.
std::string fallback_key(const Json& categories) {
    if (contains(categories, "other")) return "other";
    if (categories.is_array() && !categories.empty() && categories[0].is_object()) {
        const auto it = categories[0].find("key");
        if (it != categories[0].end() && it->is_string()) return it->get<std::string>();
    }
    return "other";
}

// Icons and colours wrap separately: position 12 takes icon 2 of 10 and colour 12 of 15, and a
// pairing returns after 30 positions.
Json make_category(std::string key, std::string label, std::size_t i) {
    Json c = Json::object();
    c["key"] = std::move(key);
    c["label"] = std::move(label);
    c["icon"] = std::string(NEW_CAT_ICONS[i % NEW_CAT_ICONS.size()]);
    c["color"] = std::string(CAT_COLOR_PRESETS[i % CAT_COLOR_PRESETS.size()]);
    return c;
}

bool add(Json& categories, std::string_view label) {
    std::string trimmed = text::trim(label);
    if (trimmed.empty()) return false;
    // Read before the append, so it is the new record's own position. After a removal the count
    // drops, and a look already in use can come again.
    const std::size_t i = categories.size();
    categories.push_back(make_category(vault::new_category_key(), std::move(trimmed), i));
    return true;
}

bool rename(Json& categories, std::string_view key, std::string_view new_label) {
    std::string trimmed = text::trim(new_label);
    if (trimmed.empty()) return false;
    const std::size_t i = find(categories, key);
    if (i == npos) return false;
    categories[i]["label"] = std::move(trimmed);
    return true;
}

bool remove(Json& categories, EntryList& entries, std::string_view key, std::string_view move_to) {
    // The last category stays, so entries have somewhere to go.
    if (categories.size() <= 1) return false;
    if (key == move_to) return false;
    const std::size_t i = find(categories, key);
    if (i == npos || !contains(categories, move_to)) return false;
    categories.erase(categories.begin() + static_cast<std::ptrdiff_t>(i));
    // Only the category text changes; an entry's other members stay, even those its new field set
    // does not use.
    for (Entry& e : entries) {
        if (e.text_view("category") == key) e.set_text("category", move_to);
    }
    return true;
}

bool move(Json& categories, std::string_view key, int delta) {
    const std::size_t i = find(categories, key);
    if (i == npos) return false;
    // Signed arithmetic lets position 0 with delta -1 become -1 and be refused, where an unsigned
    // index would wrap.
    const long long j = static_cast<long long>(i) + delta;
    if (j < 0 || j >= static_cast<long long>(categories.size())) return false;
    // A swap, not a shift: moving a by 2 in a, b, c gives c, b, a.
    std::swap(categories[i], categories[static_cast<std::size_t>(j)]);
    return true;
}

// False here means that the key already has a category and nothing was needed.
bool ensure_key(Json& categories, std::string_view key) {
    if (contains(categories, key)) return false;
    const std::size_t i = categories.size();
    categories.push_back(make_category(std::string(key), std::string(key), i));
    return true;
}

}  // namespace category_list
}  // namespace kiv
