/*
 * Checks the outer layer of the vault file: the exact bytes written for format 2, and how a file
 * is read back and judged. format2_bytes() turns a set of fields into JSON text. On the way in,
 * parse_vault_bytes() gives the parsed value that format_of(), is_structurally_complete() and
 * text_member() work on; their tests build that value with json_text::parse() from small texts.
 */
#include "vault/model/vault_file.h"

#include <gtest/gtest.h>

#include <limits>

namespace kiv::vault {
namespace {

TEST(VaultFile, Format2IsWrittenByteExactWithEightMembersInOrder) {
    Format2Fields f;
    // Salts go in as raw bytes and the writer encodes them. Sixteen bytes are five groups of three
    // and one left over, so base64 gives 22 characters and ==.
    f.salt = std::string(16, '\0');
    f.master_hash = "mh";
    f.recovery_salt = std::string(16, '\xff');
    f.recovery_hash = "rh";
    f.wrapped_dek_master = "wm";
    f.wrapped_dek_recovery = "wr";
    f.entries = "gAAA";
    EXPECT_EQ(format2_bytes(f),
              R"({"format": 2, "salt": "AAAAAAAAAAAAAAAAAAAAAA==", "master_hash": "mh", )"
              R"("recovery_salt": "/////////////////////w==", "recovery_hash": "rh", )"
              R"("wrapped_dek_master": "wm", "wrapped_dek_recovery": "wr", "entries": "gAAA"})");
}

TEST(VaultFile, WithoutRecoveryTheThreeRecoveryMembersAreEmptyTexts) {
    // The three recovery fields stay unset, but their members must still be written: the structure
    // check tested below refuses a format 2 file that lacks wrapped_dek_recovery.
    Format2Fields f;
    f.salt = "0123456789abcdef";
    f.master_hash = "ü\n";  // non-ASCII stays UTF-8, control characters are escaped
    f.wrapped_dek_master = "wm";
    f.entries = "e";
    EXPECT_EQ(format2_bytes(f),
              "{\"format\": 2, \"salt\": \"MDEyMzQ1Njc4OWFiY2RlZg==\", \"master_hash\": "
              "\"ü\\n\", \"recovery_salt\": \"\", \"recovery_hash\": \"\", "
              "\"wrapped_dek_master\": \"wm\", \"wrapped_dek_recovery\": \"\", \"entries\": "
              "\"e\"}");
}

TEST(VaultFile, ParsingIgnoresAByteOrderMarkAndRefusesBrokenText) {
    // The mark is skipped without asking, while json_text::parse() refuses it unless told
    // otherwise.
    EXPECT_EQ(parse_vault_bytes("\xEF\xBB\xBF{\"salt\": \"x\"}")["salt"], "x");
    EXPECT_EQ(parse_vault_bytes("{\"salt\": \"\\u00e9\"}")["salt"], "é");
    for (const char* bad : {"", "{", "{\"salt\": \"x\"", "not json", "{\"a\": \"\xff\"}"}) {
        EXPECT_THROW(parse_vault_bytes(bad), json_text::ParseError) << bad;
    }
}

TEST(VaultFile, WholeNumberReading) {
    struct Case {
        const char* json;
        std::optional<long long> expected;
    };
    // Fractions are cut toward zero, so -2.9 gives -2. Text may have blanks around it and a sign
    // but otherwise only digits, so "2.0" gives nothing although the number 2.9 is taken. Values
    // above the range end at the largest long long: 18446744073709551615 becomes
    // 9223372036854775807.
    const Case cases[] = {
        {"2", 2},
        {"3", 3},
        {"-1", -1},
        {"2.9", 2},
        {"-2.9", -2},
        {"1e3", 1000},
        {"\"2\"", 2},
        {"\" 2 \"", 2},
        {"\"+3\"", 3},
        {"\"-1\"", -1},
        {"\"2.0\"", {}},
        {"\"\"", {}},
        {"\"x\"", {}},
        {"\"2a\"", {}},
        {"null", {}},
        {"true", {}},
        {"[2]", {}},
        {"{}", {}},
        {"\"-\"", {}},
        {"18446744073709551615", std::numeric_limits<long long>::max()},
        {"\"99999999999999999999999\"", std::numeric_limits<long long>::max()},
        {"1e300", std::numeric_limits<long long>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(whole_number(json_text::parse(c.json)), c.expected) << c.json;
    }
}

TEST(VaultFile, FormatOfTheParsedFile) {
    struct Case {
        const char* json;
        std::optional<long long> expected;
    };
    // An object without "format" is format 1, but a member that cannot be read as a whole number
    // gives no value, so the two cases stay apart.
    const Case cases[] = {
        {R"({"salt": ""})", 1},
        {R"({"format": 2})", 2},
        {R"({"format": "2"})", 2},
        {R"({"format": 3})", 3},
        {R"({"format": 0})", 0},
        {R"({"format": 2.5})", 2},
        {R"({"format": "two"})", {}},
        {R"({"format": null})", {}},
        {R"([{"format": 2}])", {}},
        {R"("text")", {}},
        {"null", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_of(json_text::parse(c.json)), c.expected) << c.json;
    }
}

TEST(VaultFile, StructureCheckCountsOnlyPresence) {
    struct Case {
        const char* json;
        bool complete;
    };
    // Values do not matter, so null or 1 in place of a text still counts. An unreadable format
    // fails even with all three basic members there, and format 3 needs the wrapped keys too.
    const Case cases[] = {
        {R"({"salt": "", "master_hash": "", "entries": ""})", true},
        {R"({"format": 1, "salt": 1, "master_hash": null, "entries": []})", true},
        {R"({"salt": "", "master_hash": ""})", false},
        {R"({"salt": "", "entries": ""})", false},
        {R"({"master_hash": "", "entries": ""})", false},
        {R"({"format": 2, "salt": "", "master_hash": "", "recovery_salt": "", "recovery_hash": "",)"
         R"( "wrapped_dek_master": "", "wrapped_dek_recovery": "", "entries": ""})",
         true},
        {R"({"format": "2", "salt": "", "master_hash": "", "recovery_salt": "",)"
         R"( "recovery_hash": "", "wrapped_dek_master": "", "entries": ""})",
         false},  // wrapped_dek_recovery missing altogether
        {R"({"format": 3, "salt": "", "master_hash": "", "recovery_salt": "", "recovery_hash": "",)"
         R"( "wrapped_dek_recovery": "", "entries": ""})",
         false},  // wrapped_dek_master missing
        {R"({"format": 2, "salt": "", "master_hash": "", "entries": ""})", false},
        {R"({"format": "x", "salt": "", "master_hash": "", "entries": ""})", false},
        {R"([{"salt": "", "master_hash": "", "entries": ""}])", false},
        {R"("salt")", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_structurally_complete(json_text::parse(c.json)), c.complete) << c.json;
    }
}

TEST(VaultFile, TextMembersAndSalts) {
    const Json raw = json_text::parse(R"({"a": "x", "n": 5, "z": null, "s": "AAECAw=="})");
    // Only a missing member reads as empty text; one that is there with another type, null
    // included, throws.
    EXPECT_EQ(text_member(raw, "a"), "x");
    EXPECT_EQ(text_member(raw, "missing"), "");
    EXPECT_THROW(text_member(raw, "n"), VaultFileError);
    EXPECT_THROW(text_member(raw, "z"), VaultFileError);
    // The length is given because the bytes start with a zero, where the constructor would
    // otherwise stop.
    EXPECT_EQ(decode_salt(text_member(raw, "s")), std::string("\0\1\2\3", 4));
    EXPECT_EQ(decode_salt(""), "");
    // The same text without its padding is refused, not completed.
    EXPECT_THROW(decode_salt("AAECAw"), VaultFileError);
    EXPECT_THROW(decode_salt("AA*CAw=="), VaultFileError);
}

}  // namespace
}  // namespace kiv::vault
