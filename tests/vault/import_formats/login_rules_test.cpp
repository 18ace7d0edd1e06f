// The rules the mappers of every source share: which of title and URL becomes `site`, what the
// note holds, and the times read into `updated`.

#include "vault/import_formats/login_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "import_test_helpers.h"

namespace kiv::import_formats {
namespace {

// If the title says more it becomes site and the URL moves to the note; otherwise the URL is the
// site. A title without a URL always counts as more here.
TEST(LoginRules, TitleTakesSiteOnlyWhenItSaysMoreThanTheHost) {
    const struct {
        const char* title;
        const char* url;
        const char* user;
        bool more;
    } cases[] = {
        {"社内ポータル", "https://portal.corp.example/", "", true},
        {"example.com", "https://www.example.com/login", "", false},
        {"www.example.com", "https://www.example.com", "", false},
        {"Example.COM", "https://example.com", "", false},
        {"https://example.com/", "https://example.com", "", false},
        {"example.com (taro)", "https://example.com", "taro", false},
        {"example.com (hanako)", "https://example.com", "taro", true},
        {"login.example.com", "https://example.com/", "", true},
        {"  ", "https://example.com", "", false},
        {"Router", "", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(title_says_more(c.title, c.url, c.user), c.more) << c.title << " / " << c.url;
    }
}

TEST(LoginRules, HostOfAnAddress) {
    EXPECT_EQ(url_host("https://user:pw@WWW.Example.com:8443/a?b#c"), "www.example.com");
    EXPECT_EQ(url_host("example.co.jp/login"), "example.co.jp");
    EXPECT_EQ(url_host("http://[::1]:80/"), "[::1]");
}

// Title and notes are trimmed, but user and password keep their outer spaces, which may be part of
// them.
TEST(LoginRules, NoteBeginsWithTheUrlTheTitleDisplacedThenNotesThenExtras) {
    NoteBuilder extra;
    extra.add("社員番号: 1");
    // A blank extra must add no empty line to the note.
    extra.add("  ");
    const Json r = login_record({.title = " 社内 ",
                                 .url = "https://portal.example/",
                                 .user = " u ",
                                 .password = " p ",
                                 .notes = "\n本文\n\n",
                                 .totp = {}},
                                std::move(extra), "2026-01-02 03:04");
    EXPECT_EQ(r, Json::parse(R"({"site": "社内", "user": " u ", "password": " p ",
        "note": "https://portal.example/\n本文\n社員番号: 1", "updated": "2026-01-02 03:04"})"));

    // This title is just the host of the URL, so the URL stays as site and must not appear in the
    // note a second time.
    const Json by_url = login_record({.title = "portal.example",
                                      .url = "https://portal.example/",
                                      .user = {},
                                      .password = {},
                                      .notes = "本文",
                                      .totp = {}},
                                     {}, "x");
    EXPECT_EQ(by_url["site"], "https://portal.example/");
    EXPECT_EQ(by_url["note"], "本文");
}

// A secret the program can use goes to totp; any other is kept as the last line of the note under
// a label, so that it is not lost.
TEST(LoginRules, ATwoStepSecretBecomesTheKeyOrStaysOnTheNote) {
    // A bare key loses its spaces, is put in upper case and wrapped in an otpauth address. Sixteen
    // base32 characters of 5 bits make exactly 80 bits and pass; fifteen make 75 and stay on the
    // note. Counter-based and steam addresses are not taken as keys. In an otpauth address the
    // scheme, type and parameter names are put in lower case, while the label is left alone.
    const struct {
        const char* secret;
        const char* totp;  // nullptr: no key, the secret kept on the note
    } cases[] = {
        {"jbsw y3dp ehpk 3pxp", "otpauth://totp/?secret=JBFHX9CSUMMI2IFV"},
        {" otpauth://totp/Example:taro?secret=JBFHX9CSUMMI2IFV&issuer=Example&period=60 ",
         "otpauth://totp/Example:taro?secret=JBFHX9CSUMMI2IFV&issuer=Example&period=60"},
        {"OTPAUTH://TOTP/%E4%BC%9A%E7%A4%BE?SECRET=JBFHX9CSUMMI2IFV&Digits=8",
         "otpauth://totp/%E4%BC%9A%E7%A4%BE?secret=JBFHX9CSUMMI2IFV&digits=8"},
        {"JBSWY3DPEHPK3PX", nullptr},  // a key shorter than 80 bits
        {"steam://JBSWY3DP", nullptr},
        {"otpauth://hotp/x?secret=JBSWY3DP&counter=1", nullptr},
        {"123 456", nullptr},
        {"  ", nullptr},
    };
    for (const auto& c : cases) {
        NoteBuilder extra;
        extra.add("PIN: 1");
        const Json r = login_record({.title = {},
                                     .url = "https://a.example/",
                                     .user = {},
                                     .password = {},
                                     .notes = "本文",
                                     .totp = c.secret},
                                    std::move(extra), "2026-01-02 03:04");
        // The names are collected in order, since the position of totp before updated is checked
        // as well as its presence.
        std::vector<std::string> members;
        for (const auto& [name, value] : r.items())
            members.push_back(name);
        if (c.totp) {
            EXPECT_EQ(r["totp"], c.totp) << c.secret;
            EXPECT_EQ(r["note"], "本文\nPIN: 1") << c.secret;
            EXPECT_EQ(members, (std::vector<std::string>{"site", "user", "password", "note", "totp",
                                                         "updated"}))
                << c.secret;
        } else {
            // The secret is kept trimmed but otherwise as written, so "123 456" retains its space.
            // A blank one leaves no label behind.
            const std::string kept = text::trim(c.secret);
            EXPECT_EQ(r["note"], kept.empty() ? "本文\nPIN: 1" : "本文\nPIN: 1\n2段階認証: " + kept)
                << c.secret;
            EXPECT_EQ(members,
                      (std::vector<std::string>{"site", "user", "password", "note", "updated"}))
                << c.secret;
        }
    }
}

// Stamps are local time to the minute, so the zone must be fixed before any is made.
TEST(LoginRules, TimesReadAsTheStoreStampsThem) {
    test::JapanTimeZone zone;
    // The first five texts name the same minute: 01:30 UTC is 10:30 in Japan, and 00:00 at -01:30
    // is 01:30 UTC. A time without an offset is read as local. Seconds are cut off, not rounded,
    // so 01:30:59.999 stays at 10:30. Impossible dates and hours and a year far ahead are refused.
    const struct {
        const char* text;
        const char* stamp;  // nullptr: not a time
    } iso[] = {
        {"2024-01-15T01:30:00Z", "2024-01-15 10:30"},
        {"2024-01-15T01:30:59.999Z", "2024-01-15 10:30"},
        {"2024-01-15T10:30:00+09:00", "2024-01-15 10:30"},
        {"2024-01-15T00:00:00-0130", "2024-01-15 10:30"},
        {"2024-01-15 10:30", "2024-01-15 10:30"},
        {"2024-02-30T00:00:00Z", nullptr},
        {"2024-01-15T25:00:00Z", nullptr},
        {"4024-01-15T00:00:00Z", nullptr},
        {"yesterday", nullptr},
        {"", nullptr},
    };
    for (const auto& c : iso) {
        const auto tp = time_from_iso8601(c.text);
        // Stops on a mismatch; after it, an empty result means the case expected none.
        ASSERT_EQ(tp.has_value(), c.stamp != nullptr) << c.text;
        if (tp) {
            EXPECT_EQ(updated_stamp(*tp), c.stamp) << c.text;
        }
    }
    const auto ms = time_from_millis("1700000000000");
    ASSERT_TRUE(ms);
    EXPECT_EQ(updated_stamp(*ms), "2023-11-15 07:13");
    // Zero and negative counts are refused, as is anything but plain digits. The last value is
    // well formed but falls in the year 2286, beyond the accepted range.
    for (const char* bad : {"", "-5", "0", "1.5e12", "999999999999999999", "9999999999999"})
        EXPECT_FALSE(time_from_millis(bad)) << bad;
}

}  // namespace
}  // namespace kiv::import_formats
