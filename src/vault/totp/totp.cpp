/*
 * Reads a two-step login key from plain Base32 or an otpauth URI, writes it back as a URI, and
 * computes the code for a given time and the seconds it still holds. parse chooses between the two
 * input forms; both decode the key with decode_base32 and refuse one shorter than MIN_KEY_BYTES.
 * Writing runs the same template twice, first to count and then to fill a buffer of that size. The
 * functions share no state beyond constants, and buffers that held key or code bits are cleared
 * before they return.
 */
#include "vault/totp/totp.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <charconv>
#include <string>

#include "base/text.h"

namespace kiv::totp {
namespace {

// The position of a symbol is its 5-bit value. base32_value is the inverse and has to agree with
// it.
constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::string_view SCHEME = "otpauth://";
// Longer periods than a day are no two-step code any site hands out; refusing them keeps the
// arithmetic far from any limit.
constexpr int MAX_PERIOD = 86400;

// Letters give 0 to 25 in either case and the digits 2 to 7 give 26 to 31. The rest, 0, 1, 8 and 9
// included, gives -1; decode_base32 deals with "=" and separators before it asks.
int base32_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= '2' && c <= '7') return c - '2' + 26;
    return -1;
}

bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-';
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           text::equals_ascii_case(text.substr(0, prefix.size()), prefix);
}

// Returns a view into the same text, so the result is valid only as long as the text it came from.
std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes into `out` (a "+" is a space where `plus_is_space`, as in query values). False
// for a broken escape.
bool percent_decode(std::string_view in, bool plus_is_space, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '%') {
            // An escape needs two characters after the "%", so a text ending in "%4" is refused.
            // "%41" gives 4 * 16 + 1 = 65, the letter A. On failure `out` keeps what was decoded
            // so far.
            if (in.size() - i < 3) return false;
            const int hi = hex_value(in[i + 1]);
            const int lo = hex_value(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return true;
}

// The same for a value that may hold key bytes: decoded into a Secret sized up front.
std::optional<Secret> percent_decode_secret(std::string_view in) {
    Secret out;
    // Decoding never lengthens a text, so the buffer does not have to grow while it holds key
    // characters.
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            if (in.size() - i < 3) return std::nullopt;
            const int hi = hex_value(in[i + 1]);
            const int lo = hex_value(in[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+') {
            c = ' ';
        }
        out.append(std::string_view(&c, 1));
    }
    return out;
}

// Counts what is appended to it instead of keeping it: the size of a text before it is written.
struct SizeCount {
    std::size_t size = 0;
    void append(std::string_view more) { size += more.size(); }
};

template <class Out>
void percent_encode_into(std::string_view in, Out& out) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (const char c : in) {
        // Bytes from 0x80 up may be negative as plain char, and the shift below would then index
        // outside HEX. The two bytes C3 A9 of "é" become "%C3%A9".
        const auto u = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out.append(std::string_view(&c, 1));
        } else {
            const char escape[3] = {'%', HEX[u >> 4], HEX[u & 0x0f]};
            out.append(std::string_view(escape, 3));
        }
    }
}

// Base32 of `bytes` appended to `out`, with or without "=" padding.
template <class Out>
void encode_base32_into(std::string_view bytes, bool pad, Out& out) {
    // Bytes enter at the low end and symbols are taken from the top of the `bits` unread ones;
    // older bits are masked off. The single byte 0xFF gives 31, "7", and leaves three bits, which
    // are filled with zeros to 28, "4": "74", followed by six "=" when padded.
    std::uint64_t buffer = 0;
    int bits = 0;
    std::size_t written = 0;
    for (const char c : bytes) {
        buffer = (buffer << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            const char symbol = ALPHABET[(buffer >> bits) & 0x1f];
            out.append(std::string_view(&symbol, 1));
            ++written;
        }
    }
    if (bits > 0) {
        const char symbol = ALPHABET[(buffer << (5 - bits)) & 0x1f];
        out.append(std::string_view(&symbol, 1));
        ++written;
    }
    // The buffer still holds the last bytes of the key.
    OPENSSL_cleanse(&buffer, sizeof buffer);
    if (pad) {
        while (written % 8 != 0) {
            out.append("=");
            ++written;
        }
    }
}

Secret encode_base32_secret(std::string_view bytes, bool pad) {
    Secret out;
    // Room for the padded length, 8 symbols for each started group of 5 bytes: 10 bytes need 16
    // and 11 need 24. Without padding the text is at most that long.
    out.reserve((bytes.size() + 4) / 5 * 8);
    encode_base32_into(bytes, pad, out);
    return out;
}

std::optional<int> parse_int(std::string_view text, int min, int max) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number within the inclusive limits. "30s", "+30", an empty text
    // and a number too large for int are all refused.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<Algorithm> parse_algorithm(std::string_view text) {
    if (text::equals_ascii_case(text, "SHA1")) return Algorithm::sha1;
    if (text::equals_ascii_case(text, "SHA256")) return Algorithm::sha256;
    if (text::equals_ascii_case(text, "SHA512")) return Algorithm::sha512;
    return std::nullopt;
}

std::string_view algorithm_name(Algorithm a) {
    switch (a) {
        case Algorithm::sha256:
            return "SHA256";
        case Algorithm::sha512:
            return "SHA512";
        case Algorithm::sha1:
            break;
    }
    return "SHA1";
}

const EVP_MD* digest_of(Algorithm a) {
    switch (a) {
        case Algorithm::sha256:
            return EVP_sha256();
        case Algorithm::sha512:
            return EVP_sha512();
        case Algorithm::sha1:
            break;
    }
    return EVP_sha1();
}

// otpauth://totp/LABEL?PARAMETERS, the scheme already matched and removed.
std::optional<Parameters> parse_uri(std::string_view rest) {
    // Without a "/" or "?" the whole rest is the type. Types other than "totp" are refused.
    const std::size_t type_end = rest.find_first_of("/?");
    if (!text::equals_ascii_case(rest.substr(0, type_end), "totp")) return std::nullopt;
    rest = type_end == std::string_view::npos ? std::string_view() : rest.substr(type_end);
    std::string_view raw_label;
    if (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
        const std::size_t q = rest.find('?');
        // The label is set aside still encoded, because splitting it depends on the issuer
        // parameter, which is read later.
        raw_label = rest.substr(0, q);
        rest = q == std::string_view::npos ? std::string_view() : rest.substr(q);
    }
    if (!rest.empty() && rest.front() == '?') rest.remove_prefix(1);
    // A fragment is no part of the key.
    rest = rest.substr(0, rest.find('#'));

    Parameters p;
    bool have_secret = false;
    bool have_issuer = false;
    std::string value;
    // Parameters may come in any order, and their names match in any case. Of repeated ones, the
    // first secret and the first issuer count, but the last algorithm, digits and period.
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        const std::string_view name = pair.substr(0, eq);
        const std::string_view raw =
            eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        if (text::equals_ascii_case(name, "secret")) {
            // A repeated secret is skipped before it is decoded, so a broken one does no harm.
            if (have_secret) continue;
            const std::optional<Secret> text = percent_decode_secret(raw);
            if (!text) return std::nullopt;
            std::optional<Secret> key = decode_base32(text->view());
            if (!key) return std::nullopt;
            p.key = std::move(*key);
            have_secret = true;
            continue;
        }
        const bool known =
            text::equals_ascii_case(name, "issuer") || text::equals_ascii_case(name, "algorithm") ||
            text::equals_ascii_case(name, "digits") || text::equals_ascii_case(name, "period");
        // Unknown parameters are skipped undecoded; a broken escape refuses the URI only in a
        // known one.
        if (!known) continue;
        if (!percent_decode(raw, true, value)) return std::nullopt;
        const std::string_view v = trim(value);
        if (text::equals_ascii_case(name, "issuer")) {
            if (!text::is_valid_utf8(v)) return std::nullopt;
            if (!have_issuer) p.issuer = std::string(v);
            // Set for an empty issuer as well, which then keeps the label from supplying one.
            have_issuer = true;
        } else if (text::equals_ascii_case(name, "algorithm")) {
            const std::optional<Algorithm> a = parse_algorithm(v);
            if (!a) return std::nullopt;
            p.algorithm = *a;
        } else if (text::equals_ascii_case(name, "digits")) {
            const std::optional<int> d = parse_int(v, 6, 8);
            // The range lets 7 through, so it is refused separately: only 6 and 8 are accepted.
            if (!d || *d == 7) return std::nullopt;
            p.digits = *d;
        } else {
            const std::optional<int> s = parse_int(v, 1, MAX_PERIOD);
            if (!s) return std::nullopt;
            p.period = *s;
        }
    }
    if (!have_secret || p.key.size() < MIN_KEY_BYTES) return std::nullopt;

    std::string label;
    // In the label a "+" stays a plus sign, unlike in the parameters.
    if (!percent_decode(raw_label, false, label) || !text::is_valid_utf8(label))
        return std::nullopt;
    const std::string_view l = label;
    std::string_view account = l;
    const std::size_t colon = l.find(':');
    // Tried before splitting at the first colon, because an issuer may itself contain one. With
    // issuer "A:B" the label "A:B:bob" gives the account "bob"; the first colon would give "A",
    // which does not match.
    if (have_issuer && !p.issuer.empty() && l.size() > p.issuer.size() &&
        l.substr(0, p.issuer.size()) == p.issuer && l[p.issuer.size()] == ':') {
        account = l.substr(p.issuer.size() + 1);
    } else if (colon != std::string_view::npos) {
        const std::string_view label_issuer = trim(l.substr(0, colon));
        // Without the parameter the label decides: "Acme:bob" gives issuer "Acme" and account
        // "bob". A leading colon, as write_uri puts before an account like "a:b", gives an empty
        // issuer and keeps "a:b" whole.
        if (!have_issuer) {
            p.issuer = std::string(label_issuer);
            account = l.substr(colon + 1);
        } else if (label_issuer.empty() || text::equals_ascii_case(label_issuer, p.issuer)) {
            account = l.substr(colon + 1);
        }
        // A label naming another issuer than the parameter is kept whole: the parameter names
        // the issuer, and what the label says besides is not lost.
    }
    p.account = std::string(trim(account));
    return p;
}

// The otpauth URI of the parameters, appended to `out`.
template <class Out>
void write_uri(const Parameters& p, Out& out) {
    // The issuer goes out twice, before the account and as a parameter. SHA1, 6 digits and 30
    // seconds are left out, so a reader has to take these as the defaults.
    out.append("otpauth://totp/");
    if (!p.issuer.empty()) {
        percent_encode_into(p.issuer, out);
        out.append(":");
    } else if (p.account.find(':') != std::string::npos) {
        // An empty issuer before the account keeps a colon in the account from being read as
        // the end of an issuer.
        out.append(":");
    }
    percent_encode_into(p.account, out);
    out.append("?secret=");
    // Base32 symbols without padding need no percent escapes, so the key is written directly.
    encode_base32_into(p.key.view(), false, out);
    if (!p.issuer.empty()) {
        out.append("&issuer=");
        percent_encode_into(p.issuer, out);
    }
    if (p.algorithm != Algorithm::sha1) {
        out.append("&algorithm=");
        out.append(algorithm_name(p.algorithm));
    }
    if (p.digits != 6) {
        out.append("&digits=");
        out.append(std::to_string(p.digits));
    }
    if (p.period != 30) {
        out.append("&period=");
        out.append(std::to_string(p.period));
    }
}

}  // namespace

std::optional<Secret> decode_base32(std::string_view text) {
    Secret out;
    // Every symbol carries 5 bits, so this is never too small and the key is not moved while it is
    // being built.
    out.reserve(text.size() * 5 / 8 + 1);
    std::uint64_t buffer = 0;
    int bits = 0;
    std::size_t symbols = 0;
    bool padding = false;
    bool ok = true;
    for (const char c : text) {
        if (is_separator(c)) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = base32_value(c);
        // After the first "=" only separators and more "=" may follow. The loop is left with a
        // flag instead of a return so that the buffer is still cleared below.
        if (v < 0 || padding) {
            ok = false;
            break;
        }
        buffer = (buffer << 5) | static_cast<std::uint64_t>(v);
        bits += 5;
        ++symbols;
        // "ME" is 01100 00100: the first eight bits are 0x61, the letter a, and the two bits left
        // over are dropped without a check.
        if (bits >= 8) {
            bits -= 8;
            const char byte = static_cast<char>((buffer >> bits) & 0xff);
            out.append(std::string_view(&byte, 1));
        }
    }
    // 1, 3 or 6 symbols past the last full group of 8 cannot end a Base32 text.
    const std::size_t tail = symbols % 8;
    // One symbol has only 5 bits, too few for a byte. Three or six hold no more whole bytes than
    // two or five do, so the last one would be surplus.
    if (tail == 1 || tail == 3 || tail == 6) ok = false;
    OPENSSL_cleanse(&buffer, sizeof buffer);
    // An empty text, or one made only of separators, is no key either.
    if (!ok || out.empty()) return std::nullopt;
    return out;
}

std::string encode_base32(std::string_view bytes) {
    const Secret s = encode_base32_secret(bytes, true);
    return std::string(s.view());
}

std::optional<Parameters> parse(std::string_view text) {
    text = trim(text);
    // Text without the scheme is taken as a bare Base32 key, and the other parameters keep their
    // initial values.
    if (starts_with_ignoring_case(text, SCHEME)) return parse_uri(text.substr(SCHEME.size()));
    std::optional<Secret> key = decode_base32(text);
    if (!key || key->size() < MIN_KEY_BYTES) return std::nullopt;
    Parameters p;
    p.key = std::move(*key);
    return p;
}

Secret to_uri(const Parameters& p) {
    // Sized by a first pass, so that the text holding the key never moves to a larger buffer
    // (a move leaves the key behind in the freed one).
    SizeCount count;
    // Both passes run the same code on the same parameters, so the count stays right when
    // write_uri changes.
    write_uri(p, count);
    Secret uri;
    uri.reserve(count.size);
    write_uri(p, uri);
    return uri;
}

Secret code_at(const Parameters& p, std::int64_t unix_seconds) {
    // An empty result means that no code could be made, here or after a failed HMAC. Nine digits
    // is the limit because 10^9 still fits into the 32-bit modulus and 10^10 does not.
    if (p.period < 1 || p.digits < 1 || p.digits > 9) return Secret();
    // The time step, counted from the epoch (floor division, so times before it work too).
    std::int64_t step = unix_seconds / p.period;
    // Division rounds toward zero. With a period of 30, second 59 is in step 1, while second -1
    // would land in step 0 and is moved to step -1.
    if (unix_seconds % p.period < 0) --step;
    std::uint64_t counter = static_cast<std::uint64_t>(step);
    std::array<unsigned char, 8> message{};
    // The counter is hashed as 8 bytes with the highest first, so it is filled in from the back.
    for (int i = 7; i >= 0; --i) {
        message[static_cast<std::size_t>(i)] = static_cast<unsigned char>(counter & 0xff);
        counter >>= 8;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int mac_size = 0;
    const bool ok = HMAC(digest_of(p.algorithm), p.key.data(), static_cast<int>(p.key.size()),
                         message.data(), message.size(), mac.data(), &mac_size) != nullptr &&
                    mac_size >= 20;
    Secret code;
    if (ok) {
        // Dynamic truncation: 31 bits from the offset the last nibble names.
        const unsigned offset = mac[mac_size - 1] & 0x0f;
        std::uint32_t binary = (static_cast<std::uint32_t>(mac[offset] & 0x7f) << 24) |
                               (static_cast<std::uint32_t>(mac[offset + 1]) << 16) |
                               (static_cast<std::uint32_t>(mac[offset + 2]) << 8) |
                               static_cast<std::uint32_t>(mac[offset + 3]);
        std::uint32_t modulus = 1;
        for (int i = 0; i < p.digits; ++i)
            modulus *= 10;
        // The last digits of the number are the code: 1284755224 with 6 digits gives 755224.
        std::uint32_t value = binary % modulus;
        code.resize(static_cast<std::size_t>(p.digits));
        // Filled from the right so that leading zeros are kept: 81804 with 6 digits becomes
        // "081804".
        for (int i = p.digits - 1; i >= 0; --i) {
            code.data()[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        OPENSSL_cleanse(&binary, sizeof binary);
        OPENSSL_cleanse(&value, sizeof value);
    }
    // Outside the branch, so that the buffers are cleared after a failed HMAC too.
    OPENSSL_cleanse(mac.data(), mac.size());
    OPENSSL_cleanse(message.data(), message.size());
    return code;
}

int seconds_left(const Parameters& p, std::int64_t unix_seconds) {
    if (p.period < 1) return 0;
    std::int64_t into = unix_seconds % p.period;
    // The result runs from 1 to the full period: with 30 seconds, second 59 gives 1 and second 60
    // gives 30. Second -1 has the remainder -1, which becomes 29 and gives 1.
    if (into < 0) into += p.period;
    return p.period - static_cast<int>(into);
}

}  // namespace kiv::totp
