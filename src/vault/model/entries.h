#pragma once

// Entry records: flat JSON objects of texts whose field set (standard, card, bank) follows from
// `category` alone. Readers treat an absent or null member as "". This module holds the member
// orders, the helpers the windows use to show and search entries, and the list changes that
// PasswordStore wraps (it saves after them).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vault/model/entry.h"
#include "vault/model/json_text.h"

namespace kiv {

inline constexpr std::string_view CARD_CATEGORY = "card";
inline constexpr std::string_view BANK_CATEGORY = "bank";

// Member orders of the three field sets; the store appends `updated` last.
inline constexpr std::array<std::string_view, 6> STANDARD_FIELDS{"category", "site", "user",
                                                                 "password", "note", "updated"};
inline constexpr std::array<std::string_view, 11> CARD_FIELDS{
    "category", "card_brand", "card_number", "expiry_mm_yy", "cardholder", "csc",
    "note",     "site",       "user",        "password",     "updated"};
inline constexpr std::array<std::string_view, 11> BANK_FIELDS{
    "category", "bank_name", "branch_name", "account_number", "bank_holder", "bank_deposit_type",
    "note",     "site",      "user",        "password",       "updated"};

enum class FieldSet { Standard, Card, Bank };
FieldSet field_set_of_category(std::string_view category);

// The member that holds the secret of an entry, by its field set (what copying an entry from the
// list copies), with its name in messages (UTF-8): the card number of a card, the account number
// of a bank account, the password of any other entry.
struct SecretMember {
    std::string_view key;
    std::string_view name;
};
SecretMember secret_member_of_category(std::string_view category);

// A member as text: "" when absent or null, the text itself for a string, the compact JSON of
// any other value. The JSON form serves records not (yet) in the store: imported ones, categories.
std::string entry_text(const Json& e, std::string_view key);
inline std::string entry_text(const Entry& e, std::string_view key) {
    return e.text(key);
}

// Derived `site` of a card entry: "<brand> ••••1234", or "カード ••••1234" without a brand.
std::string card_display_site(std::string_view card_brand, std::string_view card_number);
// Derived `user` of a bank entry: "<branch> ／ <account>".
std::string bank_display_user(std::string_view branch_name, std::string_view account_number);

// Every searchable member joined without separators and lower-cased (secrets included).
std::string entry_search_blob(const Entry& e);
// A title for messages about the entry ("(無題)", "クレジットカード", "銀行口座" as fallbacks).
std::string entry_title_for_message(const Entry& e);
// The note on one line, cut to max_len code points followed by "…".
std::string note_preview(const Entry& e, std::size_t max_len = 40);

namespace entry_list {

// Copies `data`, stamps `updated`, then appends it (no idx) or replaces the entry at idx whole.
// A two-step key (totp::MEMBER) is moved to just before `updated`, and left out when empty.
// Throws std::invalid_argument unless `data` is a JSON object, std::out_of_range for a position
// outside the list.
void upsert(EntryList& entries, std::optional<std::size_t> idx, const Json& data,
            const std::string& updated);
// Removes the entry at idx. Throws std::out_of_range for a position outside the list.
void erase(EntryList& entries, std::size_t idx);

}  // namespace entry_list
}  // namespace kiv
