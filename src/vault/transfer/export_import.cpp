#include "vault/transfer/export_import.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"
#include "vault/crypto/key_derivation.h"
#include "vault/files/atomic_file.h"
#include "vault/model/categories.h"
#include "vault/model/entries.h"
#include "vault/model/wipe.h"
#include "vault/totp/totp.h"

namespace kiv {
namespace fs = std::filesystem;

namespace {

// Wipes a JSON value holding decrypted data on every way out of a scope.
class WipeOnExit {
public:
    explicit WipeOnExit(Json& value) : value_(value) {}
    ~WipeOnExit() { vault::wipe(value_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    Json& value_;
};

// Wipes a buffer that held serialised entries (their passwords included) when it goes away.
class WipedText {
public:
    explicit WipedText(std::string text) : text_(std::move(text)) {}
    ~WipedText() {
        if (text_.capacity() > 0) OPENSSL_cleanse(text_.data(), text_.capacity());
    }
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
    std::string_view view() const { return text_; }

private:
    std::string text_;
};

// Reads an import file, refusing one too large to be an export before reading it.
std::string read_import_bytes(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!ec && size > MAX_IMPORT_FILE_BYTES) {
        throw ImportError("ファイルが大きすぎます（" +
                          std::to_string(MAX_IMPORT_FILE_BYTES / (1024 * 1024 * 1024)) +
                          " GB まで読み込めます）");
    }
    return files::read_all(path);
}

bool is_export_object(const Json& value) {
    if (!value.is_object()) return false;
    const auto it = value.find("format");
    return it != value.end() && it->is_string() &&
           it->get_ref<const std::string&>() == EXPORT_FORMAT_TAG;
}

Json decrypt_export(const Json& obj, const std::optional<Secret>& password) {
    const auto salt_it = obj.find("salt");
    if (salt_it == obj.end()) throw ImportError("エクスポートファイルに salt がありません");
    std::optional<std::string> salt;
    if (salt_it->is_string()) salt = crypto::b64_decode(salt_it->get_ref<const std::string&>());
    if (!salt) throw ImportError("エクスポートファイルの salt を Base64 として読み取れません");

    const Secret kek = vault::derive_key(password ? password->view() : std::string_view{}, *salt);
    const auto data_it = obj.find("data");
    if (data_it == obj.end() || !data_it->is_string()) {
        throw ImportError(std::string(MSG_IMPORT_WRONG_PASSWORD));
    }
    try {
        const Fernet cipher(kek.view());
        const Secret plain = cipher.decrypt(data_it->get_ref<const std::string&>());
        return json_text::parse(plain.view(), json_text::Numbers::keep_as_written);
    } catch (const InvalidToken&) {
    } catch (const json_text::ParseError&) {
    }
    throw ImportError(std::string(MSG_IMPORT_WRONG_PASSWORD));
}

}  // namespace

DuplicateChoice duplicate_choice_from_text(std::string_view text) {
    if (text == "overwrite") return DuplicateChoice::overwrite;
    if (text == "both") return DuplicateChoice::keep_both;
    return DuplicateChoice::skip;
}

bool is_encrypted_export_file(const fs::path& path) {
    try {
        // The file may be a plain export or another program's: its text and what it parses into
        // hold passwords, and are wiped once looked at.
        const WipedText bytes(read_import_bytes(path));
        Json value = json_text::parse(bytes.view(), json_text::Numbers::keep_as_written);
        const WipeOnExit wipe_value(value);
        return is_export_object(value);
    } catch (...) {
        return false;
    }
}

namespace export_import {

std::string encrypted_export_bytes(const EntryList& entries, std::string_view password) {
    const std::string salt = vault::new_salt();
    const Secret kek = vault::derive_key(password, salt);
    const WipedText plain(compact_json(entries));
    Json out = Json::object();
    out["format"] = std::string(EXPORT_FORMAT_TAG);
    out["salt"] = crypto::b64_encode(salt);
    out["data"] = Fernet(kek.view()).encrypt(plain.view());
    return json_text::dump_compact(out);
}

std::string plain_export_bytes(const EntryList& entries) {
    Json list = to_json(entries);
    const WipeOnExit wipe_list(list);
    return json_text::dump_indented_crlf(list);
}

void write_export_file(const fs::path& path, std::string_view bytes) {
    // Through a new file that then replaces the earlier export: a failed write leaves that one
    // whole, and a link in the export's place is replaced rather than followed.
    files::write_atomic_beside(path, bytes);
}

Json parse_import_file(const fs::path& path, const std::optional<Secret>& password) {
    return parse_import_text(read_import_bytes(path), password);
}

Json parse_import_text(std::string_view text, const std::optional<Secret>& password) {
    // Entries keep their numbers as written, as the vault keeps them.
    Json value = json_text::parse(text, json_text::Numbers::keep_as_written);
    Json imported;
    if (is_export_object(value)) {
        imported = decrypt_export(value, password);
        if (!imported.is_array()) throw ImportError(std::string(MSG_IMPORT_UNSUPPORTED));
    } else if (value.is_array()) {
        imported = std::move(value);
    } else {
        throw ImportError(std::string(MSG_IMPORT_UNSUPPORTED));
    }
    validate_import_list(imported);
    return imported;
}

void validate_import_list(const Json& imported) {
    if (!imported.is_array()) throw ImportError(std::string(MSG_IMPORT_UNSUPPORTED));
    std::size_t n = 0;
    for (const auto& e : imported) {
        ++n;
        const std::string where = "インポートできません: " + std::to_string(n) + " 件目の項目";
        if (!e.is_object()) throw ImportError(where + "がエントリの形式ではありません");
        for (const char* key : {"site", "user", "category"}) {
            const auto it = e.find(key);
            if (it != e.end() && !it->is_null() && !it->is_string()) {
                throw ImportError(where + "の「" + key + "」が文字列ではありません");
            }
        }
    }
}

namespace {

DupKey dup_key_of(std::string_view site, std::string_view user) {
    return {text::to_lower(text::trim(site)), text::to_lower(text::trim(user))};
}

// The keys of a category list that an import adds to, looked up by hash: an import that brings
// thousands of categories stays linear. Answers what category_list's scans of the list would.
class ImportedCategories {
public:
    explicit ImportedCategories(Json& categories)
        : categories_(categories), fallback_(category_list::fallback_key(categories)) {
        for (const Json& c : categories) {
            if (!c.is_object()) continue;
            const auto it = c.find("key");
            if (it != c.end() && it->is_string()) keys_.insert(it->get<std::string>());
        }
    }

    // category_list::fallback_key of the list as it stands.
    const std::string& fallback() const { return fallback_; }

    // category_list::ensure_key.
    void ensure(const std::string& key) {
        if (keys_.contains(key)) return;
        const bool was_empty = categories_.empty();
        category_list::ensure_key(categories_, key);
        keys_.insert(key);
        // The fallback is "other" once the list has it, else the first category's key.
        if (key == "other" || was_empty) fallback_ = category_list::fallback_key(categories_);
    }

private:
    Json& categories_;
    std::string fallback_;
    std::unordered_set<std::string> keys_;
};

}  // namespace

DupKey dup_key(const Json& e) {
    return dup_key_of(entry_text(e, "site"), entry_text(e, "user"));
}

DupKey dup_key(const Entry& e) {
    return dup_key_of(e.text_ref("site"), e.text_ref("user"));
}

DupKeyIndex index_by_dup_key(const EntryList& entries) {
    DupKeyIndex index;
    index.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        index[dup_key(entries[i])] = i;
    return index;
}

Duplicates find_duplicates(const EntryList& entries, const Json& imported) {
    Duplicates found;
    if (!imported.is_array()) return found;
    const auto index = index_by_dup_key(entries);
    for (const auto& e : imported) {
        const auto it = index.find(dup_key(e));
        if (it != index.end()) found.emplace_back(e, it->second);
    }
    return found;
}

namespace {

// What CarriedMembers may hold, one bit each.
constexpr std::array<std::string_view, 16> CARRIABLE{
    "category",    "site",           "user",         "password",         "note", totp::MEMBER,
    "card_brand",  "card_number",    "expiry_mm_yy", "cardholder",       "csc",  "bank_name",
    "branch_name", "account_number", "bank_holder",  "bank_deposit_type"};

std::optional<std::size_t> carriable_bit(std::string_view name) {
    const auto it = std::find(CARRIABLE.begin(), CARRIABLE.end(), name);
    if (it == CARRIABLE.end()) return std::nullopt;
    return static_cast<std::size_t>(it - CARRIABLE.begin());
}

}  // namespace

CarriedMembers::CarriedMembers(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
        add(name);
}

void CarriedMembers::add(std::string_view name) {
    const std::optional<std::size_t> bit = carriable_bit(name);
    if (!bit) throw std::invalid_argument("no field set has the member " + std::string(name));
    bits_ |= std::uint32_t{1} << *bit;
}

bool CarriedMembers::contains(std::string_view name) const {
    const std::optional<std::size_t> bit = carriable_bit(name);
    return bit && (bits_ >> *bit & 1U) != 0;
}

std::vector<std::string_view> CarriedMembers::names() const {
    std::vector<std::string_view> out;
    for (std::size_t bit = 0; bit < CARRIABLE.size(); ++bit) {
        if ((bits_ >> bit & 1U) != 0) out.push_back(CARRIABLE[bit]);
    }
    return out;
}

Entry overwritten_entry(const Entry& existing, const Entry& imported,
                        const CarriedMembers& carried) {
    const auto is_carried = [&carried](std::string_view name) { return carried.contains(name); };
    bool changed = false;
    for (std::string_view name : carried.names()) {
        if (imported.contains(name) && imported.text_ref(name) != existing.text_ref(name)) {
            changed = true;
        }
    }
    if (!changed) return existing;

    Entry::Builder merged;
    // The carried members the entry does not have yet, in the record's order.
    const auto add_new_members = [&] {
        for (std::size_t i = 0; i < imported.size(); ++i) {
            const Entry::Member m = imported.member(i);
            if (is_carried(m.name) && !existing.contains(m.name))
                merged.add(m.name, m.value, m.kind);
        }
    };
    bool updated_seen = false;
    for (std::size_t i = 0; i < existing.size(); ++i) {
        Entry::Member m = existing.member(i);
        if (m.name == "updated") {
            add_new_members();
            updated_seen = true;
            if (const auto stamp = imported.find("updated")) m = *stamp;
        } else if (is_carried(m.name)) {
            if (const auto theirs = imported.find(m.name)) m = *theirs;
        }
        merged.add(m.name, m.value, m.kind);
    }
    if (!updated_seen) {
        add_new_members();
        if (const auto stamp = imported.find("updated")) {
            merged.add(stamp->name, stamp->value, stamp->kind);
        }
    }
    return merged.finish();
}

ImportCounts apply_import(EntryList& entries, Json& categories, const Json& imported,
                          DuplicateChoice on_duplicate) {
    return apply_import(entries, categories, imported, on_duplicate, Json::array());
}

ImportCounts apply_import(EntryList& entries, Json& categories, const Json& imported,
                          DuplicateChoice on_duplicate, const Json& added_categories,
                          const std::vector<CarriedMembers>& carried) {
    validate_import_list(imported);
    if (!carried.empty() && carried.size() != imported.size()) {
        throw std::invalid_argument("one list of carried members per imported entry");
    }
    // First everything that may fail, on the side: the category list's copy, the entries to add,
    // the replacements, and room in the list for what is added. Then only moves and swaps, which
    // cannot fail, so a failure half-way changes nothing. The records left over (skipped, or the
    // old ones that were replaced) wipe themselves.
    Json new_categories = categories;
    const WipeOnExit wipe_categories(new_categories);
    for (const Json& category : added_categories)
        new_categories.push_back(category);
    const std::size_t old_size = entries.size();
    EntryList added_entries;
    std::vector<std::pair<std::size_t, Entry>> replacements;      // index in `entries`, new entry
    std::unordered_map<std::size_t, std::size_t> replacement_of;  // index in `entries` -> in them
    int added = 0, skipped = 0, overwritten = 0;
    ImportedCategories known(new_categories);
    auto index = index_by_dup_key(entries);
    for (std::size_t n = 0; n < imported.size(); ++n) {
        const Json& item = imported[n];
        // "all" names the sidebar's row of every entry and never becomes a category of its
        // own: such an entry is taken as one without a category.
        std::string category = entry_text(item, "category");  // "" when absent or null
        const bool without_category = category.empty() || category == CAT_ALL.key;
        if (without_category) category = known.fallback();
        known.ensure(category);
        DupKey key = dup_key(item);
        const auto it = index.find(key);
        const bool duplicate = it != index.end();
        if (duplicate && on_duplicate == DuplicateChoice::skip) {
            ++skipped;
            continue;
        }
        Entry e = Entry::from_json(item);
        if (without_category) e.set_text("category", category);
        if (duplicate && on_duplicate == DuplicateChoice::overwrite) {
            // What the entry is by now: added or replaced earlier in this import, or as stored.
            Entry* pending = nullptr;
            if (it->second >= old_size) {
                pending = &added_entries[it->second - old_size];
            } else if (const auto r = replacement_of.find(it->second); r != replacement_of.end()) {
                pending = &replacements[r->second].second;
            }
            if (!carried.empty()) {
                e = overwritten_entry(pending != nullptr ? *pending : entries[it->second], e,
                                      carried[n]);
            }
            if (pending != nullptr) {
                std::swap(*pending, e);
            } else {
                replacement_of.emplace(it->second, replacements.size());
                replacements.emplace_back(it->second, std::move(e));
            }
            ++overwritten;
        } else {
            added_entries.push_back(std::move(e));
            index.insert_or_assign(std::move(key), old_size + added_entries.size() - 1);
            ++added;
        }
    }
    entries.reserve(old_size + added_entries.size());
    for (auto& [i, e] : replacements)
        std::swap(entries[i], e);
    for (Entry& e : added_entries)
        entries.push_back(std::move(e));
    categories.swap(new_categories);
    return ImportCounts{added, skipped, overwritten};
}

}  // namespace export_import
}  // namespace kiv
