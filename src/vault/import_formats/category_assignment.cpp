#include "vault/import_formats/category_assignment.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/text.h"
#include "vault/import_formats/login_rules.h"
#include "vault/model/categories.h"
#include "vault/model/default_categories.h"
#include "vault/model/entries.h"
#include "vault/model/wipe.h"

namespace kiv::import_formats {
namespace {

constexpr std::string_view WEB_CATEGORY = "web";

// A label or folder name as they are compared: trimmed, in lower case.
std::string label_key(std::string_view label) {
    return text::to_lower(text::trim(label));
}

// The parts of a label separated by "・" or "／" ("仕事・業務": "仕事", "業務"), as compared;
// nothing for a label of one part.
std::vector<std::string> label_parts(std::string_view label) {
    static constexpr std::string_view separators[] = {"・", "／"};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < label.size();) {
        std::size_t width = 0;
        for (std::string_view sep : separators) {
            if (label.substr(i, sep.size()) == sep) width = sep.size();
        }
        if (width == 0) {
            ++i;
            continue;
        }
        parts.push_back(label_key(label.substr(start, i - start)));
        i += width;
        start = i;
    }
    if (parts.empty()) return parts;
    parts.push_back(label_key(label.substr(start)));
    return parts;
}

bool looks_like_web_address(std::string_view raw) {
    const std::string s = text::to_lower(text::trim(raw));
    if (s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0 || s.rfind("www.", 0) == 0) {
        return true;
    }
    // A bare host name ("example.co.jp", "example.com/login"): labels of letters, digits and
    // hyphens with dots between them, the last one letters only.
    const std::string host = s.substr(0, s.find_first_of("/:?#"));
    const auto dot = host.rfind('.');
    if (host.empty() || dot == std::string::npos || dot == 0 || dot + 2 > host.size()) {
        return false;
    }
    for (std::size_t i = 0; i < host.size(); ++i) {
        const char c = host[i];
        const bool letter = c >= 'a' && c <= 'z';
        const bool ok = letter || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok || (i > dot && !letter) || (c == '.' && i > 0 && host[i - 1] == '.')) return false;
    }
    return true;
}

// A login with a web address: its `site` is one, or its note begins with the one its title
// displaced.
bool has_web_address(const Json& record) {
    if (looks_like_web_address(entry_text(record, "site"))) return true;
    const std::string note = entry_text(record, "note");
    return looks_like_web_address(note.substr(0, note.find('\n')));
}

bool is_card(const Json& record) {
    return record.is_object() && record.contains("card_number");
}

// The categories by label, and the new ones made for folders.
class CategoryFinder {
public:
    CategoryFinder(const Json& categories, Json& new_categories)
        : categories_(categories), new_categories_(new_categories) {
        if (!categories.is_array()) return;
        for (const Json& c : categories) {
            const std::string key = entry_text(c, "key");
            keys_.insert(key);
            if (!key.empty()) add(entry_text(c, "label"), key);
        }
    }

    // The category of that label, else the first with it as a part of its label.
    std::optional<std::string> find(std::string_view folder) const {
        const std::string wanted = label_key(folder);
        if (const auto it = by_label_.find(wanted); it != by_label_.end()) return it->second;
        if (const auto it = by_part_.find(wanted); it != by_part_.end()) return it->second;
        return std::nullopt;
    }

    std::string make(std::string_view folder) {
        std::string key;
        do {
            key = vault::new_category_key();
        } while (keys_.contains(key));
        keys_.insert(key);
        const std::size_t position =
            (categories_.is_array() ? categories_.size() : 0) + new_categories_.size();
        new_categories_.push_back(category_list::make_category(key, text::trim(folder), position));
        add(folder, key);
        return key;
    }

private:
    // The first category of a label or part keeps it.
    void add(std::string_view label, const std::string& key) {
        by_label_.emplace(label_key(label), key);
        for (std::string& part : label_parts(label)) {
            if (!part.empty()) by_part_.emplace(std::move(part), key);
        }
    }

    const Json& categories_;
    Json& new_categories_;
    std::unordered_set<std::string> keys_;  // of the categories and the new ones
    std::unordered_map<std::string, std::string> by_label_;
    std::unordered_map<std::string, std::string> by_part_;
};

// Each folder once with where its entries go, in the order they first come.
class FolderPlaces {
public:
    explicit FolderPlaces(std::vector<FolderPlacement>& folders) : folders_(folders) {}
    void note(const std::string& folder, const std::string& key) {
        if (seen_.insert(folder).second) folders_.push_back({folder, key});
    }

private:
    std::vector<FolderPlacement>& folders_;
    std::unordered_set<std::string> seen_;
};

}  // namespace

CategoryPlan::~CategoryPlan() {
    vault::wipe(records);
}

CategoryPlan assign_categories(const ForeignImport& imported, const Json& categories,
                               const CategoryChoice& choice) {
    CategoryPlan plan;
    CategoryFinder finder(categories, plan.new_categories);
    FolderPlaces places(plan.folders);
    const std::string fallback = category_list::fallback_key(categories);
    const std::string web =
        category_list::contains(categories, WEB_CATEGORY) ? std::string(WEB_CATEGORY) : fallback;
    const bool carries = imported.carried.size() == imported.records.size();
    for (std::size_t i = 0; i < imported.records.size(); ++i) {
        const Json& record = imported.records[i];
        const std::string folder =
            i < imported.folders.size() ? text::trim(imported.folders[i]) : std::string();
        std::string key;
        bool assigned = true;  // not only guessed from the record
        if (is_card(record)) {
            key = CARD_CATEGORY;
        } else if (auto existing = folder.empty() ? std::nullopt : finder.find(folder)) {
            key = std::move(*existing);
            places.note(folder, key);
        } else if (!folder.empty() && choice.folders_as_categories) {
            key = finder.make(folder);
            places.note(folder, key);
        } else {
            key = !choice.key.empty() ? choice.key : has_web_address(record) ? web : fallback;
            assigned = !choice.key.empty();
            if (!folder.empty()) places.note(folder, choice.key);
        }
        Json out = record_with_room(record.is_object() ? record.size() + 1 : 1);
        out["category"] = std::move(key);
        if (record.is_object()) {
            for (const auto& [name, value] : record.items()) {
                if (name != "category") out[name] = value;
            }
        }
        plan.records.push_back(std::move(out));
        if (carries) {
            plan.carried.push_back(imported.carried[i]);
            if (assigned) plan.carried.back().add("category");
        }
    }
    return plan;
}

}  // namespace kiv::import_formats
