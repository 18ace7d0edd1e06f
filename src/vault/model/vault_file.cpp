/*
 * Turns the fields of a vault into the one-line JSON text of a format-2 file, and reads such JSON
 * back piece by piece. On the reading side, parsed bytes become a Json object, whose format number
 * decides which members must be present; single members are then fetched and salts decoded. The
 * presence check ignores values, so a member of the wrong type only shows up when it is fetched.
 * No state is kept between calls.
 */
#include "vault/model/vault_file.h"

#include <cmath>
#include <limits>

#include "vault/crypto/crypto.h"

namespace kiv::vault {

namespace {

constexpr const char* kLegacyMembers[] = {"salt", "master_hash", "entries"};
constexpr const char* kFormat2Members[] = {"recovery_salt", "recovery_hash", "wrapped_dek_master",
                                           "wrapped_dek_recovery"};

// Spelled out instead of using std::isspace, so the answer depends neither on the locale nor on
// the sign of char.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Accepts one optional sign directly before the digits: " +12 " gives 12, while "- 5", "1.5" and a
// lone "+" give nothing.
std::optional<long long> parse_decimal(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    constexpr long long kMax = std::numeric_limits<long long>::max();
    long long value = 0;
    // The limit is tested before multiplying, so nothing overflows: after 922337203685477580 a 7
    // still fits exactly, an 8 saturates. A saturated value stays at the maximum, but later
    // characters are still checked to be digits.
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Values past the range saturate; only their sign matters to a format check.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace

// Json keeps insertion order, so the order of these assignments is the member order in the file.
Json build_format2(const Format2Fields& fields) {
    Json out = Json::object();
    out["format"] = CURRENT_FORMAT;
    out["salt"] = crypto::b64_encode(fields.salt);
    out["master_hash"] = fields.master_hash;
    out["recovery_salt"] =
        fields.recovery_salt.empty() ? std::string() : crypto::b64_encode(fields.recovery_salt);
    out["recovery_hash"] = fields.recovery_hash;
    out["wrapped_dek_master"] = fields.wrapped_dek_master;
    out["wrapped_dek_recovery"] = fields.wrapped_dek_recovery;
    if (!fields.key_changes.empty()) {
        Json tokens = Json::array();
        for (const std::string& token : fields.key_changes)
            tokens.push_back(token);
        out[KEY_CHANGES_MEMBER] = std::move(tokens);
    }
    out["entries"] = fields.entries;
    return out;
}

std::string format2_bytes(const Format2Fields& fields) {
    return json_text::dump_compact(build_format2(fields));
}

Json parse_vault_bytes(std::string_view bytes) {
    return json_text::parse(bytes, true);
}

std::optional<long long> whole_number(const Json& value) {
    // is_number_integer() is also true for unsigned values, which need the range clamp below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<long long>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<unsigned long long>();
        constexpr auto kMax = std::numeric_limits<long long>::max();
        return u > static_cast<unsigned long long>(kMax) ? kMax : static_cast<long long>(u);
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d)) return std::nullopt;
        // Slightly below 2^63 (about 9.223e18), so the cast below stays within range; 2.9 becomes
        // 2 and -2.9 becomes -2.
        constexpr double kLimit = 9.2e18;
        if (d >= kLimit) return std::numeric_limits<long long>::max();
        if (d <= -kLimit) return std::numeric_limits<long long>::min();
        return static_cast<long long>(d);
    }
    if (value.is_string()) return parse_decimal(value.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<long long> format_of(const Json& raw) {
    if (!raw.is_object()) return std::nullopt;
    const auto it = raw.find("format");
    if (it == raw.end()) return 1;
    return whole_number(*it);
}

bool is_structurally_complete(const Json& raw) {
    const auto format = format_of(raw);
    if (!format) return false;
    for (const char* key : kLegacyMembers) {
        if (!raw.contains(key)) return false;
    }
    // Formats above 2 must have the format-2 members as well. An empty or null member counts as
    // present, so a vault without a recovery code passes.
    if (*format >= CURRENT_FORMAT) {
        for (const char* key : kFormat2Members) {
            if (!raw.contains(key)) return false;
        }
    }
    return true;
}

std::string text_member(const Json& raw, std::string_view key) {
    const auto it = raw.find(key);
    if (it == raw.end()) return {};
    if (!it->is_string()) throw VaultFileError("member " + std::string(key) + " is not text");
    return it->get<std::string>();
}

std::vector<std::string> key_change_tokens(const Json& raw, std::size_t limit) {
    std::vector<std::string> out;
    if (!raw.is_object()) return out;
    const auto it = raw.find(KEY_CHANGES_MEMBER);
    if (it == raw.end() || !it->is_array()) return out;
    for (const Json& token : *it) {
        // The limit counts kept tokens, not list items: ["a", 5, "", "b", "c"] with limit 2 gives
        // "a" and "b".
        if (out.size() >= limit) break;
        if (token.is_string() && !token.get_ref<const std::string&>().empty()) {
            out.push_back(token.get<std::string>());
        }
    }
    return out;
}

std::string decode_salt(std::string_view text) {
    auto bytes = crypto::b64_decode(text);
    if (!bytes) throw VaultFileError("salt is not Base64");
    return std::move(*bytes);
}

}  // namespace kiv::vault
