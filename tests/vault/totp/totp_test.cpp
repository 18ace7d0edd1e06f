/*
 * Checks the Base32 coder, the time codes, and the reading and writing of otpauth URIs against
 * tables of fixed cases. Published vectors pin down the coder and code_at, since a round trip
 * alone would also pass with two matching mistakes. The READABLE table serves two tests: one
 * compares what parse returns with the expected fields, the other sends the same parameters
 * through to_uri and parse again. Inputs that must be refused are listed separately for
 * decode_base32 and for parse, because parse is the stricter of the two.
 */
#include "vault/totp/totp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::totp {
namespace {

// The text is the full padded, upper-case form, which is what encode_base32 must give; the
// decoding test derives its looser spellings from it.
struct Base32Case {
    std::string_view bytes;
    std::string_view text;
};

// RFC 4648, section 10.
constexpr Base32Case BASE32_VECTORS[] = {
    {"", ""},
    {"f", "MY======"},
    {"fo", "MZXQ===="},
    {"foo", "MZXW6==="},
    {"foob", "MZXW6YQ="},
    {"fooba", "MZXW6YTB"},
    {"foobar", "MZXW6YTBOI======"},
};

TEST(Base32, EncodesTheStandardVectors) {
    for (const auto& c : BASE32_VECTORS) {
        EXPECT_EQ(encode_base32(c.bytes), c.text) << c.bytes;
    }
}

TEST(Base32, DecodesTheStandardVectorsAsSitesShowThem) {
    for (const auto& c : BASE32_VECTORS) {
        // The empty vector only holds for encoding: decode_base32 refuses empty text, as
        // RefusesWhatIsNotBase32 checks.
        if (c.bytes.empty()) continue;
        const std::string padded(c.text);
        // "MZXW6YTB" has no padding, so find gives npos and substr keeps the whole string.
        std::string bare = padded.substr(0, padded.find('='));
        std::string lower;
        for (std::size_t i = 0; i < bare.size(); ++i) {
            // Puts a space before every fourth character except the first, so "MZXW6YTBOI" becomes
            // "mzxw 6ytb oi".
            if (i > 0 && i % 4 == 0) lower += ' ';
            // tolower is undefined for negative values other than EOF, hence the cast to unsigned
            // char first.
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(bare[i])));
        }
        for (const std::string& text : {padded, bare, lower}) {
            const std::optional<Secret> bytes = decode_base32(text);
            // Must be an ASSERT, since the next line dereferences the optional.
            ASSERT_TRUE(bytes) << text;
            EXPECT_EQ(bytes->view(), c.bytes) << text;
        }
    }
}

TEST(Base32, RefusesWhatIsNotBase32) {
    // The digits 1 and 8 lie outside the alphabet A-Z and 2-7, and "MY=A" has data after its
    // padding. Lengths of 1, 3 and 6 cannot come from whole bytes: 6 characters hold 30 bits,
    // which is 3 bytes and 6 spare bits, so the last character would carry nothing.
    for (const std::string_view text :
         {"", "   ", "====", "MZXW1", "MZXW8", "MZXW6YT!", "MY=A", "M", "MZX", "MZXW6Y", "ÄBCD"}) {
        EXPECT_FALSE(decode_base32(text)) << text;
    }
}

// Codes are text because leading zeros count, as in "07081804". The time needs 64 bits:
// 20000000000 does not fit in 32.
struct CodeCase {
    std::int64_t time;
    std::string_view sha1;
    std::string_view sha256;
    std::string_view sha512;
};

// RFC 6238, Appendix B.
constexpr CodeCase RFC6238_VECTORS[] = {
    {59, "94287082", "46119246", "90693936"},
    {1111111109, "07081804", "68084774", "25091201"},
    {1111111111, "14050471", "67062674", "99943326"},
    {1234567890, "89005924", "91819424", "93441116"},
    {2000000000, "69279037", "90698825", "38618901"},
    {20000000000, "65353130", "77737706", "47863826"},
};

// Leaves the period at its default of 30 seconds, which the vectors assume, and asks for their 8
// digits instead of the default 6.
Parameters rfc_parameters(Algorithm algorithm, std::string_view seed) {
    Parameters p;
    p.key = Secret(seed);
    p.algorithm = algorithm;
    p.digits = 8;
    return p;
}

TEST(TotpCode, MatchesTheRfc6238Vectors) {
    // The three seeds repeat the same digits to 20, 32 and 64 bytes, the output size of each hash.
    // Using the 20-byte seed for all three would not give the listed codes.
    const Parameters sha1 = rfc_parameters(Algorithm::sha1, "12345678901234567890");
    const Parameters sha256 = rfc_parameters(Algorithm::sha256, "12345678901234567890123456789012");
    const Parameters sha512 = rfc_parameters(
        Algorithm::sha512, "1234567890123456789012345678901234567890123456789012345678901234");
    for (const auto& c : RFC6238_VECTORS) {
        EXPECT_EQ(code_at(sha1, c.time).view(), c.sha1) << c.time;
        EXPECT_EQ(code_at(sha256, c.time).view(), c.sha256) << c.time;
        EXPECT_EQ(code_at(sha512, c.time).view(), c.sha512) << c.time;
    }
}

TEST(TotpCode, SixDigitsAreTheLastSixAndThePeriodSetsTheStep) {
    Parameters p = rfc_parameters(Algorithm::sha1, "12345678901234567890");
    p.digits = 6;
    // The 8-digit code for this time is "07081804"; its last six digits keep their leading zero.
    EXPECT_EQ(code_at(p, 1111111109).view(), "081804");
    // A 60 s step at t is the 30 s step at t / 2.
    p.period = 60;
    // 2222222218 / 60 and 1111111109 / 30 both round down to 37037036, so the same counter gives
    // the same code.
    EXPECT_EQ(code_at(p, 2222222218).view(), "081804");
}

// The result runs from the period down to 1 and is never 0: on a boundary a whole new step lies
// ahead. With a period of 45, 100 is 10 seconds into its step, which leaves 35. No key is needed
// for this.
TEST(TotpCode, SecondsLeftCountDownToTheNextStep) {
    Parameters p;
    EXPECT_EQ(seconds_left(p, 0), 30);
    EXPECT_EQ(seconds_left(p, 1), 29);
    EXPECT_EQ(seconds_left(p, 59), 1);
    EXPECT_EQ(seconds_left(p, 60), 30);
    p.period = 45;
    EXPECT_EQ(seconds_left(p, 100), 35);
}

// The defaults are what parse must fill in when a URI leaves the parameter out, so a row names
// these fields only where they differ.
struct UriCase {
    std::string_view text;
    std::string_view key;  // the decoded key bytes
    std::string_view issuer;
    std::string_view account;
    Algorithm algorithm = Algorithm::sha1;
    int digits = 6;
    int period = 30;
};

// "JBFHX9CSUMMI2IFV" is the Base32 of "Hello!\xde\xad\xbe\xef": 16 characters, 80 bits, the
// shortest key read.
constexpr std::string_view HELLO = "Hello!\xde\xad\xbe\xef";
// "MZXW6YTBOIYTEMZUGU======", with padding.
constexpr std::string_view FOOBAR = "foobar12345";

// Each row is also written by to_uri and read back in ComesBackThroughParseAsItWas, so a new row
// must survive that trip too.
const UriCase READABLE[] = {
    {"otpauth://totp/Example:alice@google.com?secret=JBFHX9CSUMMI2IFV&issuer=Example", HELLO,
     "Example", "alice@google.com"},
    // The issuer in the label alone, percent-encoded, with the optional space after the colon.
    {"otpauth://totp/ACME%20Co:%20john.doe@email.com?secret=JBFHX9CSUMMI2IFV", HELLO, "ACME Co",
     "john.doe@email.com"},
    // The colon itself percent-encoded.
    {"otpauth://totp/ACME%3Ajohn?secret=JBFHX9CSUMMI2IFV", HELLO, "ACME", "john"},
    // A label that names another issuer than the parameter keeps it: nothing of it is lost.
    {"otpauth://totp/Old:bob?secret=JBFHX9CSUMMI2IFV&issuer=New%20Name", HELLO, "New Name",
     "Old:bob"},
    // The parameter's issuer in the label in another case is the same issuer.
    {"otpauth://totp/example:%20erin?issuer=Example&secret=JBFHX9CSUMMI2IFV", HELLO, "Example",
     "erin"},
    // An issuer with a colon in it, named by the parameter.
    {"otpauth://totp/A%3AB:carol?issuer=A%3AB&secret=JBFHX9CSUMMI2IFV", HELLO, "A:B", "carol"},
    {"otpauth://totp/dave?secret=JBFHX9CSUMMI2IFV", HELLO, "", "dave"},
    {"otpauth://totp/%E6%97%A5%E6%9C%AC:%E5%A4%AA%E9%83%8E?secret=JBFHX9CSUMMI2IFV", HELLO, "日本",
     "太郎"},
    // Parameters in any order and case, unknown ones ignored, the key lower case with padding.
    {"OTPAUTH://TOTP/x?foo=bar&Digits=8&ALGORITHM=sha256&image=http%3A%2F%2Fa&period=60&"
     "SECRET=jbakq3syrdoz7pza",
     HELLO, "", "x", Algorithm::sha256, 8, 60},
    {"otpauth://totp/x?secret=MZXW6YTBOIYTEMZUGU%3D%3D%3D%3D%3D%3D&algorithm=SHA512", FOOBAR, "",
     "x", Algorithm::sha512},
    {"otpauth://totp/x?secret=MZXW6YTBOIYTEMZUGU======&period=1", FOOBAR, "", "x", Algorithm::sha1,
     6, 1},
    {"otpauth://totp/x?secret=JBSW%20Y3DP+EHPK+3PXP", HELLO, "", "x"},
    // A bare key as sites show it: groups, lower case, with or without padding.
    {"jbsw y3dp ehpk 3pxp", HELLO, "", ""},
    {"  MZXW6YTBOIYTEMZUGU======\n", FOOBAR, "", ""},
    {"MZXW-6YTB-OIYT-EMZU-GU", FOOBAR, "", ""},
};

TEST(TotpParse, ReadsUrisAndBareKeys) {
    for (const auto& c : READABLE) {
        const std::optional<Parameters> p = parse(c.text);
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(p->key.view(), c.key) << c.text;
        EXPECT_EQ(p->issuer, c.issuer) << c.text;
        EXPECT_EQ(p->account, c.account) << c.text;
        EXPECT_EQ(p->algorithm, c.algorithm) << c.text;
        EXPECT_EQ(p->digits, c.digits) << c.text;
        EXPECT_EQ(p->period, c.period) << c.text;
    }
}

TEST(TotpParse, RefusesWhatGivesNoTimeCode) {
    // Most URIs here have a single fault, so each guards one rule. "MZXW6YTBOI======" is sound
    // Base32 that decode_base32 accepts, but its 48 bits are too short a key for parse. Likewise
    // 15 characters decode to 9 bytes, one short of the 10 required.
    for (const std::string_view text : {
             "",
             "otpauth://totp/x",
             "otpauth://totp/x?issuer=Example",
             "otpauth://totp/x?secret=",
             "otpauth://totp/x?secret=JBRUF4RFHVWA9RB8",
             "otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV&counter=0",
             "otpauth://totpx/x?secret=JBFHX9CSUMMI2IFV",
             "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=7",
             "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=10",
             "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=six",
             "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=0",
             "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=-30",
             "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=30s",
             "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=MD5",
             "otpauth://totp/%ZZ?secret=JBFHX9CSUMMI2IFV",
             "https://example.com/?secret=JBFHX9CSUMMI2IFV",
             "password 1089",
             // Keys shorter than 80 bits (16 Base32 characters): what is left of a broken paste.
             "JBSWY3DPEHPK3PX",
             "jbsw y3dp ehpk 3px",
             "MZXW6YTBOI======",
             "otpauth://totp/x?secret=JBSWY3DPEHPK3PX",
             "otpauth://totp/x?secret=JBSWY3DP&issuer=Example",
         }) {
        EXPECT_FALSE(parse(text)) << text;
    }
}

// Uses EXPECT throughout so that one failure still reports the other fields that differ; the last
// argument tells the cases apart in the output.
void expect_same(const Parameters& a, const Parameters& b, std::string_view what) {
    EXPECT_EQ(a.key.view(), b.key.view()) << what;
    EXPECT_EQ(a.issuer, b.issuer) << what;
    EXPECT_EQ(a.account, b.account) << what;
    EXPECT_EQ(a.algorithm, b.algorithm) << what;
    EXPECT_EQ(a.digits, b.digits) << what;
    EXPECT_EQ(a.period, b.period) << what;
}

TEST(TotpUri, WritesOnlyWhatDiffersFromTheDefaults) {
    Parameters p;
    // This key is below the 80 bits parse demands, so the URI is only compared as text here and
    // not read back.
    p.key = Secret("foobar");
    p.account = "alice@example.com";
    EXPECT_EQ(to_uri(p).view(), "otpauth://totp/alice%40example.com?secret=MZXW6YTBOI");
    p.issuer = "ACME Co";
    p.algorithm = Algorithm::sha512;
    p.digits = 8;
    p.period = 60;
    // The issuer is written twice, before the colon in the label and as a parameter, with its
    // space as %20 in both.
    EXPECT_EQ(to_uri(p).view(),
              "otpauth://totp/ACME%20Co:alice%40example.com?secret=MZXW6YTBOI&issuer=ACME%20Co&"
              "algorithm=SHA512&digits=8&period=60");
}

TEST(TotpUri, ComesBackThroughParseAsItWas) {
    for (const auto& c : READABLE) {
        const std::optional<Parameters> p = parse(c.text);
        ASSERT_TRUE(p) << c.text;
        // Compares parameters rather than text, since the written URI need not match the spelling
        // of the row it came from.
        const Secret uri = to_uri(*p);
        const std::optional<Parameters> back = parse(uri.view());
        ASSERT_TRUE(back) << uri.view();
        expect_same(*back, *p, uri.view());
    }
    // Colons, spaces, "&", "?" and "%" in the names.
    Parameters odd;
    // The length is given because the key starts with a zero byte, where a plain C string would
    // end. Its 96 bits are enough for parse.
    odd.key = Secret("\x00\xff key bytes", 12);
    odd.account = "a:b?c&d=e%f";
    // Escaping the colon is not enough by itself: parse also splits a label at %3A, as the
    // "ACME%3Ajohn" row shows. The account must still come back whole and the issuer empty.
    const std::optional<Parameters> no_issuer = parse(to_uri(odd).view());
    ASSERT_TRUE(no_issuer);
    expect_same(*no_issuer, odd, "no issuer");
    // Now both names contain a colon, so the first colon in the decoded label is not the one that
    // separates issuer from account.
    odd.issuer = "x:y & z";
    const std::optional<Parameters> with_issuer = parse(to_uri(odd).view());
    ASSERT_TRUE(with_issuer);
    expect_same(*with_issuer, odd, "issuer");
}

}  // namespace
}  // namespace kiv::totp
