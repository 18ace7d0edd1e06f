/*
 * Turns a vault file's encrypted contents into an entry list and a category list, and turns the
 * lists back into text. Loading decrypts the token, parses the text, checks its shape in read,
 * completes the categories and only then moves entries of unknown categories, because that last
 * step compares against the final keys. The results are built in local lists and handed to the
 * caller at the end, so a failed load leaves the caller's lists as they were. Pieces of decrypted
 * text and JSON are wiped as soon as they are used up.
 */
#include "vault/store/payload.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/run_beside.h"
#include "vault/model/categories.h"
#include "vault/model/default_categories.h"
#include "vault/model/entries.h"
#include "vault/model/vault_file.h"
#include "vault/model/wipe.h"
#include "vault/store/key_ring.h"
#include "vault/store/scrub_on_exit.h"

namespace kiv::payload {

namespace {

// A category member the windows cannot show as text counts as missing and gets its default.
bool is_missing_member(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it == record.end() || !it->is_string();
}

// The lists a decryption loads into, wiped when a failure leaves them behind.
struct LoadedLists {
    EntryList entries;
    Json categories = Json::array();

    LoadedLists() = default;
    LoadedLists(const LoadedLists&) = delete;
    LoadedLists& operator=(const LoadedLists&) = delete;
    // After a successful load the categories have been moved out and replaced by an empty array,
    // so this wipe matters on the failure paths.
    ~LoadedLists() { vault::wipe(categories); }
};

}  // namespace

void read(Json raw, EntryList& entries, Json& categories) {
    DocumentWithRecords document;
    try {
        // Points at the entries wherever they are: the document itself when it is a bare array, or
        // its "entries" member. It stays null for other shapes, which go on without records.
        Json* list = raw.is_array() ? &raw : nullptr;
        if (raw.is_object()) {
            const auto e = raw.find("entries");
            if (e != raw.end() && e->is_array()) list = &*e;
        }
        if (list != nullptr) {
            // All entries are checked before the conversion starts, so the conversion only ever
            // gets objects.
            for (const auto& entry : *list) {
                if (!entry.is_object()) throw vault::VaultFileError("an entry is not an object");
            }
            document.records = entry_list_from_json(*list);
            // The null matters to the records overload too: it would refuse an array still
            // standing under "entries" once the records have been taken out.
            vault::wipe(*list);  // null in its place, as the reader leaves it
        }
    } catch (...) {
        vault::wipe(raw);
        throw;
    }
    document.rest = std::move(raw);
    read(std::move(document), entries, categories);
}

void read(DocumentWithRecords document, EntryList& entries, Json& categories) {
    Json& raw = document.rest;
    if (!document.records) {
        // A list of entries the reader could not take as records (one is no object): the JSON
        // form's checks decide.
        const auto e = raw.find("entries");  // end() unless an object holds it
        if (raw.is_array() || (e != raw.end() && e->is_array())) {
            // Goes round at most once: the JSON overload either throws or comes back with the
            // records set, and this branch is then skipped.
            read(std::move(raw), entries, categories);
            return;
        }
    }
    // A payload without entries gives an empty list, not an error.
    EntryList read_entries = document.records ? std::move(*document.records) : EntryList();
    Json read_categories;  // null: the defaults
    try {
        if (raw.is_object()) {
            const auto e = raw.find("entries");
            // By now the records have been taken out, so "entries" may only be absent or null. A
            // number or a text there is refused.
            if (e != raw.end() && !e->is_null()) {
                throw vault::VaultFileError("payload entries is not a list");
            }
            const auto c = raw.find("categories");
            if (c != raw.end() && !c->is_null()) {
                if (!c->is_array()) {
                    throw vault::VaultFileError("payload categories is not a list");
                }
                // An empty array is treated like a missing member: the result stays null and the
                // caller puts in the defaults.
                if (!c->empty()) read_categories = std::move(*c);
            }
            // Iterating over a null value makes no rounds, so the missing case needs no test of
            // its own.
            for (const auto& category : read_categories) {
                if (!category.is_object()) {
                    throw vault::VaultFileError("a category is not an object");
                }
            }
        }
    } catch (...) {
        vault::wipe(raw);
        vault::wipe(read_categories);
        throw;
    }
    vault::wipe(raw);
    // The outputs are assigned only after the checks have passed. A throw above leaves both of
    // them unchanged.
    entries = std::move(read_entries);
    categories = std::move(read_categories);
}

// Repairs the list in place. For example {"key": "work"} gets the default icon and colour and the
// label "work", while {} gets the label "?" and a new key.
void normalize_categories(Json& categories) {
    if (!categories.is_array()) throw vault::VaultFileError("categories is not a list");
    std::unordered_set<std::string> seen;
    for (auto& category : categories) {
        if (!category.is_object()) throw vault::VaultFileError("a category is not an object");
        // Adding members below may move the record's members: take the key out first.
        std::string key;
        if (const auto it = category.find("key"); it != category.end() && it->is_string()) {
            key = it->get<std::string>();
        }
        const bool usable_key = !key.empty();
        if (is_missing_member(category, "icon")) category["icon"] = "📂";
        if (is_missing_member(category, "color")) category["color"] = "#2196f3";
        if (is_missing_member(category, "label")) {
            // The label comes from the key the record brought, never from a generated one, which
            // would mean nothing to a reader.
            category["label"] = usable_key ? key : std::string("?");
        }
        if (!usable_key) category["key"] = vault::new_category_key();
        // The first category with a key keeps it, so entries naming that key stay with the first
        // one; a later duplicate gets a new key but keeps its label. The loop also covers a new
        // key that is already in use.
        while (seen.contains(category["key"].get_ref<const std::string&>())) {
            category["key"] = vault::new_category_key();
        }
        seen.insert(category["key"].get<std::string>());
    }
    if (categories.empty()) categories = vault::default_categories_copy();
}

void migrate_entry_categories(EntryList& entries, const Json& categories) {
    // Hashed: an import may have brought thousands of categories.
    std::unordered_set<std::string_view> keys;
    for (const auto& category : categories) {
        if (!category.is_object()) continue;
        const auto it = category.find("key");
        if (it != category.end() && it->is_string()) keys.insert(it->get_ref<const std::string&>());
    }
    const auto is_known = [&keys](std::string_view key) { return keys.contains(key); };
    const std::string fallback = category_list::fallback_key(categories);
    const bool other_known = is_known("other");
    for (Entry& entry : entries) {
        const auto category = entry.find("category");
        // An entry without a category counts as being in "other". It is left untouched while that
        // category exists, and otherwise gets the fallback key written in. A category member that
        // is not text is always unknown.
        const bool known = !category
                               ? other_known
                               : category->kind == Entry::Kind::Text && is_known(category->value);
        if (!known) entry.set_text("category", fallback);
    }
}

std::string text(const EntryList& entries, const Json& categories,
                 const merge::VersionInfo* version) {
    // The pieces are wiped as soon as they are joined, into a text allocated once at its full
    // size.
    std::string entries_text = compact_json(entries);
    ScrubOnExit scrub_entries(entries_text);
    std::string categories_text = json_text::dump_compact(categories);
    ScrubOnExit scrub_categories(categories_text);
    // The version goes last, after the contents: {"entries": …, "categories": …, "version": …}
    std::string version_text;
    if (version != nullptr) {
        version_text.append(", \"").append(merge::VERSION_MEMBER).append("\": ");
        merge::append_version_json(*version, version_text);
    }
    std::string out;
    // The fixed pieces take 12 + 16 + 1 = 29 characters, so 32 is enough and the appends never
    // reallocate. Growing would leave a copy of the plaintext in the freed buffer. Longer fixed
    // text needs a larger number here.
    out.reserve(entries_text.size() + categories_text.size() + version_text.size() + 32);
    out.append("{\"entries\": ").append(entries_text);
    out.append(", \"categories\": ").append(categories_text).append(version_text).append("}");
    // The joined text is not wiped here; it passes to the caller, who owns the plaintext from now
    // on.
    return out;
}

std::optional<std::string> decoded_entries_token(const Json& raw) {
    const auto it = raw.find("entries");
    if (it == raw.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return Fernet::token_bytes(it->get_ref<const std::string&>());
}

void load_contents(const Json& raw, const Fernet& fernet, EntryList& entries, Json& categories,
                   merge::VersionInfo* version) {
    load_contents(raw, decoded_entries_token(raw), fernet, entries, categories, version);
}

void load_contents(const Json& raw, const std::optional<std::string>& token, const Fernet& fernet,
                   EntryList& entries, Json& categories, merge::VersionInfo* version) {
    LoadedLists loaded;
    std::optional<merge::VersionInfo> found;
    const auto it = raw.find("entries");
    // No entries member, or an empty one, means a vault without contents: no entries and the
    // default categories. Neither the token nor the key is looked at.
    if (it == raw.end() || (it->is_string() && it->get_ref<const std::string&>().empty())) {
        loaded.categories = vault::default_categories_copy();
        normalize_categories(loaded.categories);
    } else {
        if (!it->is_string()) throw vault::VaultFileError("member entries is not text");
        // The token is empty for several reasons. Absent, empty and non-text members were sorted
        // out above, so what remains is text that is not Base64.
        if (!token) throw InvalidToken();
        // Decrypting and reading the records run beneath this frame; what they leave on the
        // stack (saved registers included) is wiped on the way out, on failure too.
        struct StackWipe {
            StackWipe() = default;
            StackWipe(const StackWipe&) = delete;
            StackWipe& operator=(const StackWipe&) = delete;
            ~StackWipe() { vault::wipe_stack_below(); }
        } stack_wipe;
        // Held in an optional so that the plaintext can be destroyed before this scope ends.
        std::optional<Secret> plain = fernet.decrypt_bytes(*token);
        DocumentWithRecords document = json_text::parse_with_records(
            plain->view(), "entries", json_text::Numbers::keep_as_written, true);
        if (document.rest.is_object()) {
            // The version is taken out before the lists are read. When there is none, `found`
            // stays empty, and the end of the method gives the contents a name instead.
            const auto v = document.rest.find(merge::VERSION_MEMBER);
            if (v != document.rest.end()) {
                found = merge::version_from_json(*v);
                document.rest.erase(v);
            }
        }
        // The plaintext (megabytes for a large vault) is wiped and freed beside the loading.
        run_beside([&] { plain.reset(); },
                   [&] {
                       Json read_categories;
                       read(std::move(document), loaded.entries, read_categories);
                       loaded.categories = read_categories.is_null()
                                               ? vault::default_categories_copy()
                                               : std::move(read_categories);
                       normalize_categories(loaded.categories);
                       // Must follow the normalizing, which may replace missing or duplicate keys;
                       // the entries are matched against the keys as they end up.
                       migrate_entry_categories(loaded.entries, loaded.categories);
                   });
    }
    // Nothing has been written to the caller's lists before this point. The old categories are
    // wiped before the new ones take their place.
    entries = std::move(loaded.entries);
    loaded.entries.clear();
    vault::wipe(categories);
    categories = std::move(loaded.categories);
    loaded.categories = Json::array();
    if (version == nullptr) return;
    if (found) {
        *version = std::move(*found);
        return;
    }
    // Written before versions were kept: named after its contents, its keys of unknown age.
    *version = merge::VersionInfo{};
    // The name is made from the encrypted token text, not from the decrypted contents, or from an
    // empty text when there is no token.
    version->self = {merge::id_of_unversioned(it != raw.end() && it->is_string()
                                                  ? it->get_ref<const std::string&>()
                                                  : std::string()),
                     0};
    std::tie(version->master, version->recovery) = KeyRing::stamps_of(raw);
}

}  // namespace kiv::payload
