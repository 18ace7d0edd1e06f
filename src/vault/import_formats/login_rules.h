#pragma once

// The rules every source's mapper follows when it makes entry records: which of title and URL
// becomes `site`, what the note holds (the URL the title displaced, the source's notes, what a
// person wrote in columns of their own), where a two-step secret goes, and the `updated` stamp.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/model/json_text.h"

namespace kiv::import_formats {

// The host name of a web address ("https://user@www.example.com:8443/a" -> "www.example.com"),
// lower case; an address without a scheme is read from its start ("example.com/login").
std::string url_host(std::string_view url);

// True when `title` says more than the host name of `url`: it is not blank and is neither the
// address itself nor its host (with or without "www."), also when followed by the user name in
// parentheses as some programs write it ("example.com (taro)").
bool title_says_more(std::string_view title, std::string_view url, std::string_view user);

// A note put together from parts, each on lines of its own: blank parts are left out, the
// whole is trimmed at both ends as the entry editor trims notes.
class NoteBuilder {
public:
    void add(std::string_view part);
    // "label: value" on a line of its own, when the value is not blank.
    void add_labelled(std::string_view label, std::string_view value);
    std::string take();

private:
    std::string text_;
};

// A login as a source gives it.
struct LoginFields {
    std::string_view title;
    std::string_view url;
    std::string_view user;
    std::string_view password;
    std::string_view notes;
    std::string_view totp;  // the two-step secret: an otpauth:// address or the bare key
};

// An empty record with room for `members` members. A record that outgrows its room copies the
// values it holds into the larger one (its names are constant, so members cannot move) and gives
// the old copies back to the heap unwiped: a password among them would stay in freed memory.
Json record_with_room(std::size_t members);

// The standard record (`site`, `user`, `password`, `note`, [`totp`], `updated`). `extra` is
// appended to the note after the source's notes: custom fields. A two-step secret the login's
// key can be read from becomes `totp` (the otpauth URI of the key); one that cannot be read is
// kept on the note's last line as "2段階認証: <secret>".
Json login_record(const LoginFields& login, NoteBuilder extra, const std::string& updated);

// The card record (`card_brand`, `card_number`, `expiry_mm_yy`, `cardholder`, `csc`, `note`,
// `site`, `user`, `password`, `updated`) with `site` and `user` derived as the editor does.
struct CardFields {
    std::string_view brand;
    std::string_view number;
    std::string_view expiry_mm_yy;
    std::string_view cardholder;
    std::string_view csc;
};
Json card_record(const CardFields& card, std::string note, const std::string& updated);

// "MM/YY" from a month ("1", "01") and a year ("2027", "27"); what is missing stays empty, and
// "" when both are.
std::string expiry_from(std::string_view month, std::string_view year);

// `tp` as the store stamps `updated` (local time, "%Y-%m-%d %H:%M").
std::string updated_stamp(std::chrono::system_clock::time_point tp);

// Milliseconds since 1970 as digits ("1700000000000"); nothing for anything else or a time
// outside the years 1970 to 2199.
std::optional<std::chrono::system_clock::time_point> time_from_millis(std::string_view text);

// An ISO 8601 date and time ("2024-01-15T10:30:00Z", "2024-01-15T10:30:00.123+09:00",
// "2024-01-15 10:30"): with a zone as that instant, without one in local time. Nothing when
// the text is not such a time or lies outside the years 1970 to 2199.
std::optional<std::chrono::system_clock::time_point> time_from_iso8601(std::string_view text);

}  // namespace kiv::import_formats
