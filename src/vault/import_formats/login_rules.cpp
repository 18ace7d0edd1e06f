/*
 * Turns the fields of one login or card into an entry record and parses the timestamps that come
 * with them. A login goes through the title test, which compares title and address in a reduced
 * form to decide which becomes `site`; a displaced address, the notes, the extra fields and an
 * unreadable two-step secret are joined into one note. The time parsers return nothing for text
 * they can't place within the allowed years, and the caller passes the finished stamp in as text.
 * Nothing here keeps state between calls.
 */
#include "vault/import_formats/login_rules.h"

#include <cctype>
#include <charconv>
#include <ctime>

#include "base/clock.h"
#include "base/text.h"
#include "vault/model/entries.h"
#include "vault/totp/totp.h"

namespace kiv::import_formats {
namespace {

// Times are kept within what every platform's clock can hold (nanoseconds since 1970 end in
// 2262): the years 1970 to 2199.
constexpr int LAST_YEAR = 2199;
constexpr long long LAST_MILLIS = 7258118399999LL;  // 2199-12-31 23:59:59.999 UTC

// An address or host as compared with a title: lower case, without scheme, "www." and a final
// slash.
std::string comparable_address(std::string_view address) {
    std::string s = text::ascii_lower(text::trim(address));
    if (const auto scheme = s.find("://"); scheme != std::string::npos) s.erase(0, scheme + 3);
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    if (s.rfind("www.", 0) == 0) s.erase(0, 4);
    return s;
}

// An empty string counts as not all digits, so callers need no separate check before converting.
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Reads `n` digits at s[pos] and moves past them.
std::optional<int> take_digits(std::string_view s, std::size_t& pos, std::size_t n) {
    // On failure `pos` stays where it was. The digit check comes first, so from_chars can't fail
    // on a sign or blank.
    if (pos + n > s.size() || !all_digits(s.substr(pos, n))) return std::nullopt;
    int value = 0;
    std::from_chars(s.data() + pos, s.data() + pos + n, value);
    pos += n;
    return value;
}

// Moves past `c` only when it is there, which lets callers try alternatives one after another or
// ignore the result for an optional character.
bool take_char(std::string_view s, std::size_t& pos, char c) {
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

}  // namespace

std::string url_host(std::string_view url) {
    std::string_view s = url;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    if (const auto scheme = s.find("://"); scheme != std::string_view::npos) {
        s.remove_prefix(scheme + 3);
    }
    // The path is cut off before "@" is searched for; otherwise "example.com/@taro" would yield
    // "taro" as its host.
    s = s.substr(0, s.find_first_of("/?#\\ \t\r\n"));
    if (const auto at = s.rfind('@'); at != std::string_view::npos) s.remove_prefix(at + 1);
    // A bracketed IPv6 address is full of colons, so it is cut after "]" instead of at the last
    // colon: "[::1]:8443" gives "[::1]".
    if (!s.empty() && s.front() == '[') {
        s = s.substr(0, s.find(']') == std::string_view::npos ? s.size() : s.find(']') + 1);
    } else if (const auto colon = s.rfind(':'); colon != std::string_view::npos) {
        s = s.substr(0, colon);
    }
    return text::ascii_lower(s);
}

bool title_says_more(std::string_view title, std::string_view url, std::string_view user) {
    std::string shown = text::trim(title);
    if (shown.empty()) return false;
    if (text::trim(url).empty()) return true;
    const std::string trimmed_user = text::trim(user);
    std::string user_suffix;
    user_suffix.reserve(trimmed_user.size() + 2);
    user_suffix.append(1, '(').append(trimmed_user).append(1, ')');
    // The title must be longer than the suffix, so a title that is only "(taro)" is kept whole.
    // "example.com (taro)" for user "taro" is reduced to "example.com" and then compared.
    if (!trimmed_user.empty() && shown.size() > user_suffix.size() &&
        shown.compare(shown.size() - user_suffix.size(), user_suffix.size(), user_suffix) == 0) {
        shown = text::trim(std::string_view(shown).substr(0, shown.size() - user_suffix.size()));
    }
    const std::string compared = comparable_address(shown);
    return compared != comparable_address(url_host(url)) && compared != comparable_address(url);
}

void NoteBuilder::add(std::string_view part) {
    const std::string trimmed = text::trim(part);
    if (trimmed.empty()) return;
    if (!text_.empty()) text_ += '\n';
    text_ += trimmed;
}

void NoteBuilder::add_labelled(std::string_view label, std::string_view value) {
    const std::string trimmed = text::trim(value);
    // Tested before the label is put in front, because with it the part would no longer be blank
    // to add().
    if (trimmed.empty()) return;
    add(std::string(label) + ": " + trimmed);
}

// Moves the text out, so the builder is not to be read again afterwards.
std::string NoteBuilder::take() {
    return std::move(text_);
}

Json record_with_room(std::size_t members) {
    Json record = Json::object();
    // Callers pass the exact number of members they set; adding a member to a record means raising
    // that number too.
    record.get_ref<Json::object_t&>().reserve(members);
    return record;
}

Json login_record(const LoginFields& login, NoteBuilder extra, const std::string& updated) {
    const bool from_title = title_says_more(login.title, login.url, login.user);
    NoteBuilder note;
    // The address leads the note only when the title takes its place in `site`; otherwise it is
    // `site` itself and the title is dropped.
    if (from_title) note.add(login.url);
    note.add(login.notes);
    note.add(extra.take());
    const std::optional<totp::Parameters> key = totp::parse(login.totp);
    if (!key) note.add_labelled("2段階認証", login.totp);
    // Six members with `totp`, five without.
    Json record = record_with_room(key ? 6 : 5);
    record["site"] = text::trim(from_title ? login.title : login.url);
    // User and password are copied untrimmed, since blanks at their ends may belong to them.
    record["user"] = std::string(login.user);
    record["password"] = std::string(login.password);
    record["note"] = note.take();
    if (key) record[std::string(totp::MEMBER)] = std::string(totp::to_uri(*key).view());
    record["updated"] = updated;
    return record;
}

Json card_record(const CardFields& card, std::string note, const std::string& updated) {
    Json record = record_with_room(10);
    record["card_brand"] = text::trim(card.brand);
    record["card_number"] = text::trim(card.number);
    record["expiry_mm_yy"] = std::string(card.expiry_mm_yy);
    record["cardholder"] = text::trim(card.cardholder);
    record["csc"] = text::trim(card.csc);
    record["note"] = text::trim(note);
    record["site"] = card_display_site(record["card_brand"].get_ref<const std::string&>(),
                                       record["card_number"].get_ref<const std::string&>());
    // The room reserved above keeps the members in place while `user` is added, so the reference
    // to `cardholder` stays valid.
    record["user"] = record["cardholder"];
    record["password"] = "";
    record["updated"] = updated;
    return record;
}

std::string expiry_from(std::string_view month, std::string_view year) {
    std::string mm = text::trim(month);
    std::string yy = text::trim(year);
    if (mm.empty() && yy.empty()) return {};
    // "1" and "2027" give "01/27". Text that isn't digits passes through unchanged, and a missing
    // year gives "01/".
    if (mm.size() == 1 && all_digits(mm)) mm.insert(mm.begin(), '0');
    if (yy.size() == 4 && all_digits(yy)) yy.erase(0, 2);
    return mm + "/" + yy;
}

std::string updated_stamp(std::chrono::system_clock::time_point tp) {
    return Clock::format_local(tp, ENTRY_UPDATED_PATTERN);
}

std::optional<std::chrono::system_clock::time_point> time_from_millis(std::string_view text) {
    const std::string trimmed = text::trim(text);
    // Fifteen digits always fit in a long long, so the conversion can't overflow.
    if (!all_digits(trimmed) || trimmed.size() > 15) return std::nullopt;
    long long ms = 0;
    std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), ms);
    // The range is checked before the cast below, which could overflow a clock counting
    // nanoseconds.
    if (ms <= 0 || ms > LAST_MILLIS) return std::nullopt;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::milliseconds(ms)));
}

std::optional<std::chrono::system_clock::time_point> time_from_iso8601(std::string_view raw) {
    const std::string trimmed = text::trim(raw);
    const std::string_view s = trimmed;
    std::size_t pos = 0;
    const auto year = take_digits(s, pos, 4);
    if (!year || !take_char(s, pos, '-')) return std::nullopt;
    const auto month = take_digits(s, pos, 2);
    if (!month || !take_char(s, pos, '-')) return std::nullopt;
    const auto day = take_digits(s, pos, 2);
    if (!day) return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    // A date alone is accepted and means midnight.
    if (pos < s.size()) {
        if (!take_char(s, pos, 'T') && !take_char(s, pos, 't') && !take_char(s, pos, ' ')) {
            return std::nullopt;
        }
        const auto h = take_digits(s, pos, 2);
        if (!h || !take_char(s, pos, ':')) return std::nullopt;
        const auto m = take_digits(s, pos, 2);
        if (!m) return std::nullopt;
        hour = *h;
        minute = *m;
        if (take_char(s, pos, ':')) {
            const auto sec = take_digits(s, pos, 2);
            if (!sec) return std::nullopt;
            second = *sec;
            if (take_char(s, pos, '.') || take_char(s, pos, ',')) {
                // Fractions of a second need at least one digit and are then discarded.
                const std::size_t start = pos;
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
                    ++pos;
                if (pos == start) return std::nullopt;
            }
        }
    }
    const std::chrono::year_month_day ymd{std::chrono::year(*year),
                                          std::chrono::month(static_cast<unsigned>(*month)),
                                          std::chrono::day(static_cast<unsigned>(*day))};
    // ok() refuses days the month lacks, such as 2023-02-30. Second 60 is let through for leap
    // seconds and runs over into the next minute.
    if (*year < 1970 || *year > LAST_YEAR || !ymd.ok() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;

    std::optional<std::chrono::minutes> offset;
    if (take_char(s, pos, 'Z') || take_char(s, pos, 'z')) {
        offset = std::chrono::minutes(0);
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        const auto oh = take_digits(s, pos, 2);
        if (!oh) return std::nullopt;
        // The colon is optional: "+09:00" and "+0900" read alike.
        take_char(s, pos, ':');
        const auto om = take_digits(s, pos, 2);
        if (!om || *oh > 23 || *om > 59) return std::nullopt;
        // The sign covers hours and minutes together: "-05:30" is -330 minutes.
        offset = std::chrono::minutes(sign * (*oh * 60 + *om));
    }
    // Anything left over makes the whole text invalid.
    if (pos != s.size()) return std::nullopt;

    if (offset) {
        // Local time minus offset is UTC: 10:30 at +09:00 becomes 01:30.
        const auto utc = std::chrono::sys_days(ymd) + std::chrono::hours(hour) +
                         std::chrono::minutes(minute) + std::chrono::seconds(second) - *offset;
        return std::chrono::time_point_cast<std::chrono::system_clock::duration>(utc);
    }
    std::tm tm{};
    tm.tm_year = *year - 1900;
    tm.tm_mon = *month - 1;
    tm.tm_mday = *day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value makes mktime work out itself whether daylight saving time applies on that
    // date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(t);
}

}  // namespace kiv::import_formats
