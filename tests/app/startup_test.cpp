#include "app/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/config.h"
#include "app/data_file.h"
#include "app/paths.h"
#include "app/settings_fixture.h"
#include "support/test_env.h"

namespace kiv::app {
namespace {

using std::filesystem::path;

class StartupTest : public test_support::SettingsFixture {
protected:
    // Stands in for the data location window: records each proposal, answers `answer`.
    AskDataLocation ask_answering(path answer) {
        return [this, answer](const path& proposed) {
            proposals.push_back(proposed);
            return answer;
        };
    }
    static void write_settings(const std::string& bytes) {
        std::filesystem::create_directories(paths().CONFIG_DIR);
        test::write_file(paths().CONFIG_FILE, bytes);
    }
    static void block_settings_folder() {
        test::write_file(paths().CONFIG_DIR, "a file where the settings folder belongs");
    }

    std::vector<path> proposals;
};

TEST_F(StartupTest, SavedPathWinsEvenWhenNoFileIsThere) {
    write_settings("{\"data_file\": \"/gone/vault.dat\", \"keep\": 1}");
    test::write_file(paths().LEGACY_DATA_FILE, "legacy");
    const auto result = ensure_data_file_configured(ask_answering("/never"));
    EXPECT_EQ(result.source, DataFileSetup::Source::settings);
    EXPECT_EQ(result.save_error, std::nullopt);
    EXPECT_EQ(DATA_FILE, path("/gone/vault.dat"));
    EXPECT_TRUE(proposals.empty());
    EXPECT_EQ(test::read_file(paths().CONFIG_FILE),
              "{\"data_file\": \"/gone/vault.dat\", \"keep\": 1}");
}

TEST_F(StartupTest, LegacyFileIsUsedAndRememberedWhenNoPathIsSaved) {
    const std::string settings[] = {
        "",  // no settings file at all
        "{\"data_file\": null, \"auto_lock_minutes\": 4}",
        "{\"data_file\": \"\"}",
        "{\"data_file\": 12}",
        "{broken",
    };
    for (const auto& bytes : settings) {
        SCOPED_TRACE(bytes);
        clean();
        proposals.clear();
        if (!bytes.empty()) write_settings(bytes);
        test::write_file(paths().LEGACY_DATA_FILE, "legacy");

        const auto result = ensure_data_file_configured(ask_answering("/never"));
        EXPECT_EQ(result.source, DataFileSetup::Source::legacy);
        EXPECT_EQ(result.save_error, std::nullopt);
        EXPECT_EQ(DATA_FILE, paths().LEGACY_DATA_FILE);
        EXPECT_TRUE(proposals.empty());
        EXPECT_EQ(load_saved_data_file_path(), paths().LEGACY_DATA_FILE);
        EXPECT_EQ(test::read_file(paths().LEGACY_DATA_FILE), "legacy");
    }
    // Other keys survive the write.
    clean();
    write_settings("{\"data_file\": null, \"auto_lock_minutes\": 4}");
    test::write_file(paths().LEGACY_DATA_FILE, "legacy");
    ensure_data_file_configured(ask_answering("/never"));
    EXPECT_EQ(
        test::read_file(paths().CONFIG_FILE),
        "{\"data_file\": " + json_text::dump_compact(Json(test::u8text(paths().LEGACY_DATA_FILE))) +
            ", \"auto_lock_minutes\": 4}");
}

TEST_F(StartupTest, WithoutSavedPathOrLegacyFileTheUserIsAskedOnce) {
    const auto result = ensure_data_file_configured(ask_answering("/chosen/my vault.dat"));
    EXPECT_EQ(result.source, DataFileSetup::Source::chosen);
    EXPECT_EQ(result.save_error, std::nullopt);
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0], paths().DEFAULT_DATA_FILE);
    EXPECT_EQ(DATA_FILE, path("/chosen/my vault.dat"));
    EXPECT_EQ(test::read_file(paths().CONFIG_FILE), "{\"data_file\": \"/chosen/my vault.dat\"}");

    // The next start takes the remembered path without asking.
    proposals.clear();
    DATA_FILE.clear();
    EXPECT_EQ(ensure_data_file_configured(ask_answering("/other")).source,
              DataFileSetup::Source::settings);
    EXPECT_EQ(DATA_FILE, path("/chosen/my vault.dat"));
    EXPECT_TRUE(proposals.empty());
}

TEST_F(StartupTest, WindowClosedWithTheProposalShownStillYieldsAPath) {
    ensure_data_file_configured([](const path& proposed) { return proposed; });
    EXPECT_EQ(DATA_FILE, paths().DEFAULT_DATA_FILE);
    EXPECT_EQ(load_saved_data_file_path(), paths().DEFAULT_DATA_FILE);
}

TEST_F(StartupTest, EmptyAnswerFallsBackToTheProposedPath) {
    ensure_data_file_configured(ask_answering(path()));
    EXPECT_EQ(DATA_FILE, paths().DEFAULT_DATA_FILE);
    EXPECT_EQ(load_saved_data_file_path(), paths().DEFAULT_DATA_FILE);
}

TEST_F(StartupTest, DanglingLinkAtTheLegacyPlaceIsNoLegacyFile) {
    std::error_code ec;
    std::filesystem::create_symlink(paths().LEGACY_DATA_FILE.parent_path() / "missing.dat",
                                    paths().LEGACY_DATA_FILE, ec);
    if (ec) GTEST_SKIP() << "no symbolic link here: " << ec.message();
    EXPECT_EQ(ensure_data_file_configured(ask_answering("/chosen.dat")).source,
              DataFileSetup::Source::chosen);
    EXPECT_EQ(DATA_FILE, path("/chosen.dat"));
}

TEST_F(StartupTest, SettingsWriteFailureKeepsThePathForThisRunAndReportsIt) {
    // Legacy and chosen paths both have to be written; neither failure may escape.
    test::write_file(paths().LEGACY_DATA_FILE, "legacy");
    block_settings_folder();
    auto result = ensure_data_file_configured(ask_answering("/never"));
    EXPECT_EQ(result.source, DataFileSetup::Source::legacy);
    ASSERT_TRUE(result.save_error.has_value());
    EXPECT_NE(result.save_error->find(test::u8text(paths().CONFIG_DIR)), std::string::npos)
        << *result.save_error;
    EXPECT_EQ(DATA_FILE, paths().LEGACY_DATA_FILE);

    std::filesystem::remove(paths().LEGACY_DATA_FILE);
    result = ensure_data_file_configured(ask_answering("/chosen.dat"));
    EXPECT_EQ(result.source, DataFileSetup::Source::chosen);
    EXPECT_TRUE(result.save_error.has_value());
    EXPECT_EQ(DATA_FILE, path("/chosen.dat"));
}

}  // namespace
}  // namespace kiv::app
