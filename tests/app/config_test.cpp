#include "app/config.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <system_error>

#include "app/paths.h"
#include "app/settings_fixture.h"
#include "support/test_env.h"

namespace kiv::app {
namespace {

using std::filesystem::path;

class ConfigTest : public test_support::SettingsFixture {
protected:
    static void write_settings(const std::string& bytes) {
        std::filesystem::create_directories(paths().CONFIG_DIR);
        test::write_file(paths().CONFIG_FILE, bytes);
    }
    static std::string settings_bytes() { return test::read_file(paths().CONFIG_FILE); }
};

TEST_F(ConfigTest, MissingFileReadsAsEmptyAndCreatesNothing) {
    EXPECT_EQ(_load_config(), Json::object());
    EXPECT_FALSE(std::filesystem::exists(paths().CONFIG_DIR));
}

TEST_F(ConfigTest, DamagedOrForeignContentReadsAsEmpty) {
    const std::string damaged[] = {
        "",
        "not json",
        "{\"data_file\": \"/v.dat\"",  // truncated
        "[{\"data_file\": \"/v.dat\"}]",
        "\"/v.dat\"",
        "42",
        "{\"data_file\": \"\xff\"}",  // not UTF-8
        std::string(10000, '[') + std::string(10000, ']'),
    };
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(bytes.substr(0, 40));
        write_settings(bytes);
        EXPECT_EQ(_load_config(), Json::object());
        EXPECT_EQ(load_saved_data_file_path(), std::nullopt);
        EXPECT_EQ(load_auto_lock_minutes(), DEFAULT_AUTO_LOCK_MINUTES);
        EXPECT_EQ(load_clipboard_clear_seconds(), DEFAULT_CLIPBOARD_CLEAR_SECONDS);
    }
}

TEST_F(ConfigTest, SettingsFileThatIsAFolderReadsAsEmpty) {
    std::filesystem::create_directories(paths().CONFIG_FILE);
    EXPECT_EQ(_load_config(), Json::object());
}

TEST_F(ConfigTest, ByteOrderMarkIsIgnored) {
    write_settings("\xEF\xBB\xBF{\"auto_lock_minutes\": 3}");
    EXPECT_EQ(load_auto_lock_minutes(), 3);
}

TEST_F(ConfigTest, SaveCreatesTheFolderWithItsParents) {
    const path appdata = paths().CONFIG_DIR.parent_path();
    std::filesystem::remove_all(appdata);
    save_auto_lock_minutes(5);
    EXPECT_EQ(settings_bytes(), "{\"auto_lock_minutes\": 5}");
}

TEST_F(ConfigTest, SaveKeepsKeyOrderAndUnknownKeysAndAppendsNewKeys) {
    write_settings(
        "{\"zeta\": [1, {\"b\": null}], \"clipboard_clear_seconds\": 30, "
        "\"alpha\": \"x\"}");
    save_auto_lock_minutes(7);
    save_clipboard_clear_seconds(15);
    save_data_file_path("/data/v.dat");
    EXPECT_EQ(settings_bytes(),
              "{\"zeta\": [1, {\"b\": null}], \"clipboard_clear_seconds\": 15, \"alpha\": \"x\", "
              "\"auto_lock_minutes\": 7, \"data_file\": \"/data/v.dat\"}");
}

TEST_F(ConfigTest, SavePatchesSeveralKeysAtOnce) {
    write_settings("{\"b\": 1, \"a\": 2}");
    _save_config(Json{{"c", 3}, {"a", "two"}});
    EXPECT_EQ(_load_config().dump(), "{\"b\":1,\"a\":\"two\",\"c\":3}");
}

TEST_F(ConfigTest, NonAsciiPathIsWrittenUnescapedAndReadBack) {
    const path vault = test::u8path("/home/ユーザー/金庫 \"大事\"\\🔐.dat");
    save_data_file_path(vault);
    EXPECT_EQ(settings_bytes(), "{\"data_file\": \"/home/ユーザー/金庫 \\\"大事\\\"\\\\🔐.dat\"}");
    EXPECT_EQ(load_saved_data_file_path(), vault);
}

TEST_F(ConfigTest, DamagedFileIsReplacedByTheKeysWrittenFromThenOn) {
    write_settings("{\"data_file\": \"/v.dat\", broken");
    save_clipboard_clear_seconds(20);
    EXPECT_EQ(settings_bytes(), "{\"clipboard_clear_seconds\": 20}");
}

TEST_F(ConfigTest, DataFileIsOnlyNonEmptyText) {
    const std::pair<std::string, std::optional<path>> cases[] = {
        {"{}", std::nullopt},
        {"{\"data_file\": null}", std::nullopt},
        {"{\"data_file\": \"\"}", std::nullopt},
        {"{\"data_file\": 5}", std::nullopt},
        {"{\"data_file\": [\"/v.dat\"]}", std::nullopt},
        {"{\"data_file\": \"/no/such/v.dat\"}", path("/no/such/v.dat")},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(bytes);
        write_settings(bytes);
        EXPECT_EQ(load_saved_data_file_path(), expected);
    }
}

TEST_F(ConfigTest, HidingFromScreenCaptureIsOnUnlessTheFileSaysFalse) {
    EXPECT_TRUE(load_hide_from_screen_capture());  // no settings file yet
    const std::pair<std::string, bool> cases[] = {
        {"{}", true},
        {"{\"hide_from_screen_capture\": false}", false},
        {"{\"hide_from_screen_capture\": true}", true},
        {"{\"hide_from_screen_capture\": 0}", true},
        {"{\"hide_from_screen_capture\": \"false\"}", true},
        {"{\"hide_from_screen_capture\": null}", true},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(bytes);
        write_settings(bytes);
        EXPECT_EQ(load_hide_from_screen_capture(), expected);
    }
}

TEST_F(ConfigTest, HidingFromScreenCaptureIsStoredAsTrueOrFalseBesideTheOtherKeys) {
    write_settings("{\"auto_lock_minutes\": 3}");
    save_hide_from_screen_capture(false);
    EXPECT_EQ(settings_bytes(), "{\"auto_lock_minutes\": 3, \"hide_from_screen_capture\": false}");
    EXPECT_FALSE(load_hide_from_screen_capture());
    save_hide_from_screen_capture(true);
    EXPECT_EQ(settings_bytes(), "{\"auto_lock_minutes\": 3, \"hide_from_screen_capture\": true}");
    EXPECT_TRUE(load_hide_from_screen_capture());
}

TEST_F(ConfigTest, DeclinedConflictCopiesAreAListOfPathsWithDigestsKeptOnceAndCapped) {
    write_settings("{\"declined_conflict_copies\": \"v (1).dat\"}");
    EXPECT_TRUE(load_declined_conflict_copies().empty());
    write_settings(
        "{\"declined_conflict_copies\": [{\"path\": \"v (1).dat\", \"sha256\": \"ab\"}, "
        "\"/plain.dat\", 5, {\"path\": \"\", \"sha256\": \"ab\"}, {\"path\": \"/x.dat\"}, null]}");
    EXPECT_EQ(load_declined_conflict_copies(),
              (std::vector<DeclinedConflictCopy>{{path("v (1).dat"), "ab"}}));

    const DeclinedConflictCopy copy{test::u8path("/同期/kiv_passwords (PC-B).dat"), "cd"};
    add_declined_conflict_copy(copy);
    add_declined_conflict_copy(copy);
    EXPECT_EQ(settings_bytes(),
              "{\"declined_conflict_copies\": [{\"path\": \"v (1).dat\", \"sha256\": \"ab\"}, "
              "{\"path\": \"/同期/kiv_passwords (PC-B).dat\", \"sha256\": \"cd\"}]}");
    // The same name holding other bytes is another copy.
    add_declined_conflict_copy({copy.path, "ef"});
    EXPECT_EQ(load_declined_conflict_copies().size(), 3U);

    for (std::size_t i = 0; i < MAX_DECLINED_CONFLICT_COPIES; ++i)
        add_declined_conflict_copy({path("/c" + std::to_string(i) + ".dat"), "00"});
    const std::vector<DeclinedConflictCopy> kept = load_declined_conflict_copies();
    ASSERT_EQ(kept.size(), MAX_DECLINED_CONFLICT_COPIES);
    EXPECT_EQ(kept.front().path, path("/c0.dat"));  // the three declined first gave way
    EXPECT_EQ(kept.back().path, path("/c49.dat"));
}

// The header of a CSV may be its first login read as column names: its cells never go into the
// settings file, only a digest of them.
TEST_F(ConfigTest, CsvColumnsAreRememberedByADigestOfTheHeaderNeverByItsText) {
    const std::vector<std::string> header{"Intranet", "kenji", "Pw-Secret-9"};
    const import_formats::ColumnAssignment columns{.site = 0, .user = 1, .password = 2, .note = {}};
    save_csv_columns(header, columns);
    const std::string written = settings_bytes();
    for (const char* cell : {"Intranet", "kenji", "Pw-Secret-9"})
        EXPECT_EQ(written.find(cell), std::string::npos) << written;
    const Json saved = _load_config().at("csv_columns");
    ASSERT_EQ(saved.size(), 1u);
    const std::string key = saved.items().begin().key();
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;

    EXPECT_EQ(load_csv_columns(header), columns);
    // Cells joined otherwise are another header.
    EXPECT_FALSE(load_csv_columns({"Intranet", "kenjiPw-Secret-9"}));
    EXPECT_FALSE(load_csv_columns({"Intranet", "kenji", "Pw-Secret-8"}));
}

TEST_F(ConfigTest, CsvColumnsSavedUnderAHeaderTextAreReadAndDroppedOnTheNextSave) {
    write_settings(
        "{\"csv_columns\": {\"Alpha\\u001fBeta\": {\"site\": 1, \"user\": null, "
        "\"password\": 0, \"note\": null}, \"Gamma\\u001fDelta\": {\"site\": 0}}}");
    EXPECT_EQ(load_csv_columns({"Alpha", "Beta"}),
              (import_formats::ColumnAssignment{.site = 1, .user = {}, .password = 0, .note = {}}));
    save_csv_columns({"Alpha", "Beta"}, {.site = 0, .user = {}, .password = 1, .note = {}});
    const std::string written = settings_bytes();
    EXPECT_EQ(written.find("Alpha"), std::string::npos) << written;
    EXPECT_EQ(written.find("Gamma"), std::string::npos) << written;
    EXPECT_EQ(load_csv_columns({"Alpha", "Beta"}),
              (import_formats::ColumnAssignment{.site = 0, .user = {}, .password = 1, .note = {}}));
    EXPECT_EQ(_load_config().at("csv_columns").size(), 1u);
}

TEST_F(ConfigTest, CsvColumnsAreKeptForTheHeadersUsedLast) {
    for (std::size_t i = 0; i <= MAX_SAVED_CSV_HEADERS; ++i)
        save_csv_columns({"a", std::to_string(i)},
                         {.site = 0, .user = {}, .password = {}, .note = {}});
    EXPECT_EQ(_load_config().at("csv_columns").size(), MAX_SAVED_CSV_HEADERS);
    EXPECT_FALSE(load_csv_columns({"a", "0"}));
    EXPECT_TRUE(load_csv_columns({"a", "1"}));
    EXPECT_TRUE(load_csv_columns({"a", std::to_string(MAX_SAVED_CSV_HEADERS)}));
}

struct NumberCase {
    const char* json_value;  // nullptr: key absent
    int auto_lock;
    int clipboard;
};

TEST_F(ConfigTest, NumbersAreCorrectedOnReading) {
    constexpr int A = DEFAULT_AUTO_LOCK_MINUTES;
    constexpr int C = DEFAULT_CLIPBOARD_CLEAR_SECONDS;
    const NumberCase cases[] = {
        {nullptr, A, C},
        {"0", 0, 0},
        {"25", 25, 25},
        {"-5", 0, 0},
        {"\"abc\"", A, C},
        {"2.9", 2, 2},
        {"-2.9", 0, 0},
        {"-0.5", 0, 0},
        {"\"15\"", 15, 15},
        {"\" 15\\n\"", 15, 15},
        {"\"+8\"", 8, 8},
        {"\"-3\"", 0, 0},
        {"\"2.9\"", A, C},
        {"\"\"", A, C},
        {"\"1 2\"", A, C},
        {"\"0x10\"", A, C},
        {"\"１５\"", A, C},
        {"true", A, C},
        {"false", A, C},
        {"null", A, C},
        {"[]", A, C},
        {"{\"v\": 1}", A, C},
        // Out of range: never undefined behaviour, never wrapped round to a small or negative
        // value.
        {"2147483648", INT_MAX, INT_MAX},
        {"18446744073709551615", INT_MAX, INT_MAX},
        {"-9223372036854775808", 0, 0},
        {"1e300", INT_MAX, INT_MAX},
        {"-1e300", 0, 0},
        // A number that cannot be read spoils its own key only.
        {"1e400", A, C},
        {"-1e400", A, C},
        {"NaN", A, C},
        {"Infinity", A, C},
        {"-Infinity", A, C},
        {"\"99999999999999999999999999\"", INT_MAX, INT_MAX},
        {"\"-99999999999999999999999999\"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json_value ? c.json_value : "(absent)");
        if (c.json_value) {
            write_settings(std::string("{\"data_file\": \"/v.dat\", \"auto_lock_minutes\": ") +
                           c.json_value + ", \"clipboard_clear_seconds\": " + c.json_value + "}");
        } else {
            write_settings("{\"data_file\": \"/v.dat\", \"other\": 1}");
        }
        EXPECT_EQ(load_auto_lock_minutes(), c.auto_lock);
        EXPECT_EQ(load_clipboard_clear_seconds(), c.clipboard);
        EXPECT_EQ(load_saved_data_file_path(), path("/v.dat"));  // the other keys are kept
    }
}

TEST_F(ConfigTest, ANumberThatCannotBeReadIsWrittenBackAsItStandsWithEveryOtherKey) {
    for (const char* unreadable : {"1e400", "-1e99999", "NaN", "Infinity", "-Infinity"}) {
        SCOPED_TRACE(unreadable);
        const std::string before =
            std::string("{\"data_file\": \"/v.dat\", \"auto_lock_minutes\": ") + unreadable +
            ", \"keep\": [" + unreadable + ", 1.5]}";
        write_settings(before);
        save_clipboard_clear_seconds(15);
        EXPECT_EQ(settings_bytes(),
                  before.substr(0, before.size() - 1) + ", \"clipboard_clear_seconds\": 15}");
        EXPECT_EQ(load_auto_lock_minutes(), DEFAULT_AUTO_LOCK_MINUTES);
        save_auto_lock_minutes(4);
        EXPECT_EQ(load_auto_lock_minutes(), 4);
        EXPECT_EQ(load_saved_data_file_path(), path("/v.dat"));
    }
}

TEST_F(ConfigTest, NegativeNumbersAreWrittenAsZero) {
    save_auto_lock_minutes(-5);
    save_clipboard_clear_seconds(INT_MIN);
    EXPECT_EQ(settings_bytes(), "{\"auto_lock_minutes\": 0, \"clipboard_clear_seconds\": 0}");
    save_auto_lock_minutes(INT_MAX);
    EXPECT_EQ(load_auto_lock_minutes(), INT_MAX);
}

TEST_F(ConfigTest, FolderThatCannotBeCreatedIsReportedWithTheReason) {
    std::filesystem::create_directories(paths().CONFIG_DIR.parent_path());
    test::write_file(paths().CONFIG_DIR, "a file where the folder belongs");
    try {
        save_auto_lock_minutes(5);
        FAIL() << "no error reported";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::not_a_directory) << e.what();
        EXPECT_NE(std::string(e.what()).find(test::u8text(paths().CONFIG_DIR)), std::string::npos)
            << e.what();
    }
    std::filesystem::remove(paths().CONFIG_DIR);
}

TEST_F(ConfigTest, FailedWriteKeepsThePreviousSettings) {
    write_settings("{\"data_file\": \"/v.dat\", \"auto_lock_minutes\": 3}");
    // The replacement is written beside the settings file first; block that place.
    std::filesystem::create_directories(paths().CONFIG_DIR / "config.json.tmp" / "x");
    EXPECT_THROW(save_auto_lock_minutes(9), std::system_error);
    EXPECT_EQ(settings_bytes(), "{\"data_file\": \"/v.dat\", \"auto_lock_minutes\": 3}");
}

TEST_F(ConfigTest, SettingsFileReplacedByAFolderIsReportedOnWriting) {
    std::filesystem::create_directories(paths().CONFIG_FILE / "x");
    EXPECT_THROW(save_auto_lock_minutes(9), std::system_error);
}

}  // namespace
}  // namespace kiv::app
