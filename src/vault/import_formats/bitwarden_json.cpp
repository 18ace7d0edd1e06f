/*
 * Turns a parsed Bitwarden export into import records, with folder names, skipped items and the
 * members each record carries. A check first tells whether the document has the right shape and
 * throws on an encrypted one; the mapping relies on that shape. The mapping then walks the items
 * once, picks a builder by item type and appends to several lists that run in step. Values are
 * read through tolerant helpers, so a missing or oddly typed member becomes empty text and does
 * not stop the import. Custom fields are collected per item before its record is built, and the
 * builders place them in the note.
 */
#include "vault/import_formats/bitwarden_json.h"

#include <initializer_list>
#include <string>
#include <unordered_map>

#include "base/text.h"
#include "vault/import_formats/login_rules.h"
#include "vault/model/entries.h"
#include "vault/totp/totp.h"
#include "vault/transfer/export_import.h"

namespace kiv::import_formats {
namespace {

// A member as text: a string as it is, an integer in digits, "" for anything else.
std::string member_text(const Json& object, std::string_view key) {
    // A value that is no object reads as having no members, so callers can pass list elements and
    // nested values unchecked.
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    if (it == object.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    // A boolean custom field keeps its value as the word "true" or "false"; without this case it
    // would read as empty and be dropped. Null, fractions, lists and objects do end up empty.
    if (it->is_boolean()) return it->get<bool>() ? "true" : "false";
    return {};
}

// Returns a reference into the document, or to one shared empty object when the member is missing
// or no object. That object is static so the reference outlives the call, and lookups in it simply
// find nothing.
const Json& member_object(const Json& object, std::string_view key) {
    static const Json none = Json::object();
    if (!object.is_object()) return none;
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : none;
}

// Names by id of the export's `folders` (or, for an organisation's export, `collections`).
std::unordered_map<std::string, std::string> names_by_id(const Json& document,
                                                         std::string_view list) {
    // A document without the list gives an empty map, so later lookups miss and entries get no
    // folder.
    std::unordered_map<std::string, std::string> names;
    const auto it = document.find(list);
    if (it == document.end() || !it->is_array()) return names;
    for (const Json& folder : *it) {
        const std::string id = member_text(folder, "id");
        // An empty id is never stored, which lets bitwarden_folder look up an item's missing
        // folderId as "" and find nothing. With a repeated id the first name stays, since emplace
        // does not overwrite.
        if (!id.empty()) names.emplace(id, text::trim(member_text(folder, "name")));
    }
    return names;
}

// The folder wins over collections: once folderId is known, its name is returned even if that name
// is empty. Otherwise only the first collection id counts, so an item in collections A and B lands
// in A, and if A is unknown B is not tried.
std::string bitwarden_folder(const Json& item,
                             const std::unordered_map<std::string, std::string>& folders,
                             const std::unordered_map<std::string, std::string>& collections) {
    if (const auto f = folders.find(member_text(item, "folderId")); f != folders.end()) {
        return f->second;
    }
    const auto ids = item.find("collectionIds");
    if (ids != item.end() && ids->is_array() && !ids->empty() && (*ids)[0].is_string()) {
        if (const auto c = collections.find((*ids)[0].get<std::string>()); c != collections.end())
            return c->second;
    }
    return {};
}

// An item's custom fields as "name: value" lines (a field without a name as its value alone),
// the hidden ones (type 1) apart from the others; linked fields (type 3) carry no value of their
// own.
class CustomFields {
public:
    // Sorts the fields into the two builders right away, keeping their order within each. An item
    // without a list of fields leaves both empty and the count at 0.
    explicit CustomFields(const Json& item) {
        const auto it = item.find("fields");
        if (it == item.end() || !it->is_array()) return;
        for (const Json& field : *it) {
            // The type is compared as text because member_text gives "1" for both the number 1 and
            // the string "1".
            const std::string type = member_text(field, "type");
            if (type == "3") continue;
            NoteBuilder& into = type == "1" ? hidden_ : shown_;
            const std::string name = text::trim(member_text(field, "name"));
            const std::string value = member_text(field, "value");
            // Trimming serves only this test for a blank value; the value itself is passed on with
            // its blanks, which may belong to a secret. A named field with a blank value is
            // dropped too and not counted as hidden.
            if (text::trim(value).empty()) continue;
            if (type == "1") ++hidden_count_;
            if (name.empty()) {
                into.add(value);
            } else {
                into.add_labelled(name, value);
            }
        }
    }
    // The fields shown in the source.
    void add_shown(NoteBuilder& note) { note.add(shown_.take()); }
    // The hidden fields below their heading; the caller adds them last.
    void add_hidden(NoteBuilder& note) {
        // Without this return an item with no hidden values would get a heading with nothing below
        // it.
        if (hidden_count_ == 0) return;
        note.add(HIDDEN_FIELDS_HEADING);
        note.add(hidden_.take());
    }
    std::size_t hidden_count() const { return hidden_count_; }

private:
    NoteBuilder shown_;
    NoteBuilder hidden_;
    // Counted apart from the builder, so the number can still be read after add_hidden has taken
    // the text out.
    std::size_t hidden_count_ = 0;
};

// The identity's members of those names, trimmed, the empty ones left out, joined by spaces.
std::string joined_members(const Json& identity, std::initializer_list<const char*> keys) {
    // The space goes in only before a part that follows another, so empty members leave no double
    // blanks: "", "Ann", "", "Lee" gives "Ann Lee".
    std::string joined;
    for (const char* key : keys) {
        const std::string part = text::trim(member_text(identity, key));
        if (part.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += part;
    }
    return joined;
}

// The identity's details as labelled lines.
void add_identity(const Json& identity, NoteBuilder& note) {
    note.add_labelled("氏名",
                      joined_members(identity, {"title", "firstName", "middleName", "lastName"}));
    note.add_labelled("会社", member_text(identity, "company"));
    note.add_labelled("メール", member_text(identity, "email"));
    note.add_labelled("電話", member_text(identity, "phone"));
    note.add_labelled("住所", joined_members(identity, {"postalCode", "country", "state", "city",
                                                        "address1", "address2", "address3"}));
    note.add_labelled("社会保障番号", member_text(identity, "ssn"));
    note.add_labelled("パスポート番号", member_text(identity, "passportNumber"));
    note.add_labelled("運転免許証番号", member_text(identity, "licenseNumber"));
}

// The item's own revision date becomes the stamp; a missing or unreadable date falls back to the
// import's stamp, which is the same for the whole run.
std::string item_updated(const Json& item, const std::string& now) {
    const auto tp = time_from_iso8601(member_text(item, "revisionDate"));
    return tp ? updated_stamp(*tp) : now;
}

// Builds the record of a login. The first non-blank address becomes the URL and the others go to
// the extra note text, ahead of the custom fields.
Json login_item(const Json& item, CustomFields& fields, const std::string& updated) {
    const Json& login = member_object(item, "login");
    std::vector<std::string> uris;
    if (const auto it = login.find("uris"); it != login.end() && it->is_array()) {
        for (const Json& uri : *it) {
            std::string u = text::trim(member_text(uri, "uri"));
            // Blank addresses are dropped before the first is chosen: from " ", "a", "b" the URL
            // is "a" and only "b" goes to the note.
            if (!u.empty()) uris.push_back(std::move(u));
        }
    }
    const std::string url = uris.empty() ? std::string() : uris.front();
    const std::string title = member_text(item, "name");
    const std::string user = member_text(login, "username");
    const std::string password = member_text(login, "password");
    const std::string notes = member_text(item, "notes");
    NoteBuilder extra;
    for (std::size_t i = 1; i < uris.size(); ++i)
        extra.add(uris[i]);
    fields.add_shown(extra);
    fields.add_hidden(extra);
    const std::string totp = member_text(login, "totp");
    Json record = login_record({.title = title,
                                .url = url,
                                .user = user,
                                .password = password,
                                .notes = notes,
                                .totp = totp},
                               std::move(extra), updated);
    return record;
}

// Serves both secure notes and identities, through login_record with no URL, password or TOTP.
// Only an identity has its details written out and a user name set; its details come before the
// custom fields.
Json note_item(const Json& item, CustomFields& fields, const std::string& updated, bool identity) {
    const Json& details = member_object(item, "identity");
    NoteBuilder extra;
    if (identity) add_identity(details, extra);
    fields.add_shown(extra);
    fields.add_hidden(extra);
    const std::string title = member_text(item, "name");
    const std::string notes = member_text(item, "notes");
    const std::string user = identity ? member_text(details, "username") : std::string();
    return login_record(
        {.title = title, .url = {}, .user = user, .password = {}, .notes = notes, .totp = {}},
        std::move(extra), updated);
}

// Builds the card record and assembles its whole note here: item name, the item's notes, shown
// fields, then hidden ones. The hidden fields must stay last, as their heading is meant to stand
// below everything else.
Json card_item(const Json& item, CustomFields& fields, const std::string& updated) {
    const Json& card = member_object(item, "card");
    const std::string brand = member_text(card, "brand");
    const std::string number = member_text(card, "number");
    const std::string expiry =
        expiry_from(member_text(card, "expMonth"), member_text(card, "expYear"));
    const std::string holder = member_text(card, "cardholderName");
    const std::string code = member_text(card, "code");
    NoteBuilder note;
    // The item's own name ("会社のカード") has no card field; it leads the note unless it only
    // repeats the title the card is shown under.
    const std::string name = text::trim(member_text(item, "name"));
    // Brand and number are trimmed like the name, so stray blanks around them do not make a
    // repeated title look like a different name.
    if (name != card_display_site(text::trim(brand), text::trim(number))) note.add(name);
    note.add(member_text(item, "notes"));
    fields.add_shown(note);
    fields.add_hidden(note);
    return card_record({.brand = brand,
                        .number = number,
                        .expiry_mm_yy = expiry,
                        .cardholder = holder,
                        .csc = code},
                       note.take(), updated);
}

// The members an item of each kind carries (export_import::CarriedMembers): a login all of its
// own, a card its card's members, a note its title and text, an identity those and its user.
const export_import::CarriedMembers& carried_by_login() {
    // These sets are shared by all records of a kind and handed out as const; the mapping stores a
    // copy per record, so a later addition to one record's set does not reach the others.
    static const export_import::CarriedMembers members{"site", "user", "password", "note",
                                                       totp::MEMBER};
    return members;
}
const export_import::CarriedMembers& carried_by_card() {
    static const export_import::CarriedMembers members{
        "card_brand", "card_number", "expiry_mm_yy", "cardholder", "csc", "note", "site", "user"};
    return members;
}
const export_import::CarriedMembers& carried_by_note(bool identity) {
    static const export_import::CarriedMembers note{"site", "note"};
    static const export_import::CarriedMembers with_user{"site", "user", "note"};
    // The two sets differ only in "user", matching note_item, which fills the user for identities
    // alone.
    return identity ? with_user : note;
}

}  // namespace

bool is_bitwarden_document(const Json& document) {
    if (!document.is_object()) return false;
    const auto encrypted = document.find("encrypted");
    // Checked before the items, so a marked export is refused even if it has a list of them. Only
    // a real boolean true counts; a missing mark, false or a string such as "true" goes on to the
    // check below.
    if (encrypted != document.end() && encrypted->is_boolean() && encrypted->get<bool>()) {
        throw ImportError(std::string(MSG_BITWARDEN_ENCRYPTED));
    }
    const auto items = document.find("items");
    return items != document.end() && items->is_array();
}

// Call this only after is_bitwarden_document has returned true, since the items are fetched with
// at(), which throws when they are missing. Records, folders and carried sets get one entry per
// imported item at the same index, and assign_categories pairs them by that index.
ForeignImport map_bitwarden_json(const Json& document, std::chrono::system_clock::time_point now) {
    ForeignImport out;
    out.source = Source::bitwarden_json;
    const auto folders = names_by_id(document, "folders");
    const auto collections = names_by_id(document, "collections");
    const std::string now_stamp = updated_stamp(now);
    const Json& items = document.at("items");
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Json& item = items[i];
        // Counts positions in the export, skipped items included: if the second of three items is
        // skipped, it is reported as 2 and the third becomes the record at index 1.
        const std::size_t number = i + 1;
        if (!item.is_object()) {
            out.skipped.push_back({number, "項目の形式ではありません"});
            continue;
        }
        const std::string type = member_text(item, "type");
        const std::string updated = item_updated(item, now_stamp);
        CustomFields fields(item);
        Json record;
        // Set in each branch that builds a record; an unknown type continues before the pointer is
        // used. It points to a static set, so it stays valid.
        const export_import::CarriedMembers* carried = nullptr;
        if (type == "1") {
            record = login_item(item, fields, updated);
            carried = &carried_by_login();
        } else if (type == "2") {
            record = note_item(item, fields, updated, false);
            carried = &carried_by_note(false);
        } else if (type == "3") {
            record = card_item(item, fields, updated);
            carried = &carried_by_card();
        } else if (type == "4") {
            record = note_item(item, fields, updated, true);
            carried = &carried_by_note(true);
        } else {
            out.skipped.push_back({number, "この種類の項目（type " +
                                               (type.empty() ? std::string("なし") : type) +
                                               "）は取り込めません"});
            continue;
        }
        // Skipped items never get here, so the total covers only hidden values that went into a
        // record's note.
        out.hidden_fields += fields.hidden_count();
        out.records.push_back(std::move(record));
        // An item in no known folder still adds an empty name; leaving it out would shift the
        // names of all later records.
        out.folders.push_back(bitwarden_folder(item, folders, collections));
        out.carried.push_back(*carried);
    }
    return out;
}

}  // namespace kiv::import_formats
