/*
 * Derives display and search texts from entries and puts records into the entry list. The category
 * alone decides which members count as an entry's secret, title and searchable text, so changing
 * it changes all three without touching the other members. The list functions check their
 * arguments before changing anything, and an upsert finishes its record before it touches the
 * list.
 */
#include "vault/model/entries.h"

#include <stdexcept>

#include "base/text.h"
#include "vault/model/wipe.h"
#include "vault/totp/totp.h"

namespace kiv {
namespace {

// Members left out of these three lists, such as `updated` and the two-step key, cannot be found
// by searching.
constexpr std::array<std::string_view, 4> SEARCH_COMMON{"site", "user", "note", "password"};
constexpr std::array<std::string_view, 5> SEARCH_CARD{"card_brand", "card_number", "expiry_mm_yy",
                                                      "cardholder", "csc"};
constexpr std::array<std::string_view, 5> SEARCH_BANK{"bank_name", "branch_name", "account_number",
                                                      "bank_holder", "bank_deposit_type"};

std::string first_non_empty(std::initializer_list<std::string> candidates) {
    for (const auto& c : candidates) {
        if (!c.empty()) return c;
    }
    return {};
}

}  // namespace

// The match is exact, and any other key, including one made for a new category, gets the standard
// fields.
FieldSet field_set_of_category(std::string_view category) {
    if (category == CARD_CATEGORY) return FieldSet::Card;
    if (category == BANK_CATEGORY) return FieldSet::Bank;
    return FieldSet::Standard;
}

SecretMember secret_member_of_category(std::string_view category) {
    switch (field_set_of_category(category)) {
        case FieldSet::Card:
            return {"card_number", "カード番号"};
        case FieldSet::Bank:
            return {"account_number", "口座番号"};
        case FieldSet::Standard:
            break;
    }
    return {"password", "パスワード"};
}

// A number 12 reads as "12", and null reads the same as a missing member.
std::string entry_text(const Json& e, std::string_view key) {
    if (!e.is_object()) return {};
    const auto it = e.find(key);
    if (it == e.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    return json_text::dump_compact(*it);
}

std::string card_display_site(std::string_view card_brand, std::string_view card_number) {
    const std::string last4 = text::last_code_points(card_number, 4);
    if (!card_brand.empty()) return std::string(card_brand) + " \u2022\u2022\u2022\u2022" + last4;
    return "\u30AB\u30FC\u30C9 \u2022\u2022\u2022\u2022" + last4;
}

std::string bank_display_user(std::string_view branch_name, std::string_view account_number) {
    return std::string(branch_name) + " \uFF0F " + std::string(account_number);
}

// A search term must be lower-cased too before it is compared. As nothing separates the members, a
// site "ab" followed by a user "cd" also matches "bc". Card or bank members left on an entry of
// another category are not searched.
std::string entry_search_blob(const Entry& e) {
    std::string blob;
    for (auto key : SEARCH_COMMON)
        blob += e.text_ref(key);
    const std::string_view category = e.text_ref("category");
    if (category == CARD_CATEGORY) {
        for (auto key : SEARCH_CARD)
            blob += e.text_ref(key);
    } else if (category == BANK_CATEGORY) {
        for (auto key : SEARCH_BANK)
            blob += e.text_ref(key);
    }
    return text::to_lower(blob);
}

// Each list of candidates ends in a fixed text, so the title is never empty.
std::string entry_title_for_message(const Entry& e) {
    const std::string category = entry_text(e, "category");
    if (category == BANK_CATEGORY) {
        return first_non_empty({entry_text(e, "bank_name"), entry_text(e, "site"), "銀行口座"});
    }
    if (category == CARD_CATEGORY) {
        return first_non_empty({entry_text(e, "site"), "クレジットカード"});
    }
    return first_non_empty({entry_text(e, "site"), "(無題)"});
}

std::string note_preview(const Entry& e, std::size_t max_len) {
    // Trimming first keeps blank space around the note from using up the preview's length.
    const std::string note = text::trim(entry_text(e, "note"));
    if (note.empty()) return {};
    std::string joined;
    bool first = true;
    for (const auto& line : text::split_lines(note)) {
        if (!first) joined += ' ';
        joined += line;
        first = false;
    }
    // Counting code points instead of bytes keeps the cut from splitting a UTF-8 character. The
    // ellipsis comes on top: a limit of 40 shows up to 41.
    if (text::code_point_count(joined) > max_len) {
        return text::first_code_points(joined, max_len) + "\u2026";
    }
    return joined;
}

namespace entry_list {

void upsert(EntryList& entries, std::optional<std::size_t> idx, const Json& data,
            const std::string& updated) {
    // Both checks come before any change, so a throw leaves the list as it was.
    if (idx && *idx >= entries.size()) throw std::out_of_range("no entry at that position");
    if (!data.is_object()) throw std::invalid_argument("an entry record must be a JSON object");
    // A two-step key stands just before `updated`, and only when there is one: a login without a
    // key keeps exactly the members it had.
    const auto key = data.find(totp::MEMBER);
    Entry record;
    if (key == data.end()) {
        record = Entry::from_json(data);
    } else {
        // `data` belongs to the caller and stays unchanged, so the key is taken out of a copy. It
        // is wiped before the erase because afterwards the member can no longer be reached.
        Json rest = data;
        const std::string name(totp::MEMBER);
        vault::wipe(rest[name]);
        rest.erase(name);
        record = Entry::from_json(rest);
        vault::wipe(rest);
        // Read from `data`, since the copy's key is already wiped. This text is one more copy of
        // the secret and is wiped once the record has it.
        std::string key_text = entry_text(data, totp::MEMBER);
        if (!key_text.empty()) record.set_text(totp::MEMBER, key_text);
        vault::wipe(key_text);
    }
    // Replaces any `updated` that came with `data`.
    record.set_text("updated", updated);
    if (idx) {
        // The old entry is replaced, not merged: a member missing from `data` is gone afterwards.
        entries[*idx] = std::move(record);
    } else {
        entries.push_back(std::move(record));
    }
}

// Later entries move down by one, so positions held from before the call no longer fit: after
// erasing 1, the entry at 2 is at 1.
void erase(EntryList& entries, std::size_t idx) {
    if (idx >= entries.size()) throw std::out_of_range("no entry at that position");
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(idx));
}

}  // namespace entry_list
}  // namespace kiv
