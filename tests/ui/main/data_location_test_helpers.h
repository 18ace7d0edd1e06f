#pragma once

// The main window's "保存先を変更" under test: a copy of the shared vault in a folder of its own,
// the answers given to the dialog seam, and the states of a move that did or did not happen.

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/data_file.h"
#include "ui/common/qt_text.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_test_helpers.h"
#include "vault/files/atomic_file.h"

namespace kiv::test {

inline const QString OVERWRITE_TEXT =
    QStringLiteral("指定した場所には既にファイルがあります。上書きしますか？");

// Every name in a folder (no recursion), sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class DataLocationTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // A copy of the shared vault file (same keys) that the tests may move around.
        old_dir = dir / "old";
        std::filesystem::create_directories(old_dir);
        vault = old_dir / "vault.dat";
        std::filesystem::copy_file(shared_vault_path(), vault);
        std::filesystem::last_write_time(
            vault, std::filesystem::last_write_time(vault) - std::chrono::hours(24 * 365));
        app::DATA_FILE = vault;
        app::save_data_file_path(vault);
        bytes = read_file(vault);
    }
    void TearDown() override {
        files::set_write_fault_injector(nullptr);
        MainWindowFixture::TearDown();
    }

    void choose(const std::filesystem::path& target) {
        dialogs->save_answers.push_back(ui::qpath(target));
    }
    void click_change(ui::MainWindow& w) {
        QTest::mouseClick(w.change_location_button(), Qt::LeftButton);
    }
    // The state of a move that did not happen.
    void expect_unchanged() {
        EXPECT_EQ(app::DATA_FILE, vault);
        EXPECT_EQ(app::load_saved_data_file_path(), std::optional<std::filesystem::path>(vault));
        ASSERT_TRUE(std::filesystem::exists(vault));
        EXPECT_EQ(read_file(vault), bytes);
    }
    // The state after a move to `target`.
    void expect_moved(ui::MainWindow& w, const std::filesystem::path& target) {
        EXPECT_EQ(app::DATA_FILE, target);
        EXPECT_EQ(app::load_saved_data_file_path(), std::optional<std::filesystem::path>(target));
        EXPECT_FALSE(std::filesystem::exists(vault));
        ASSERT_TRUE(std::filesystem::exists(target));
        EXPECT_EQ(read_file(target), bytes);
        EXPECT_EQ(w.data_path_lbl()->accessibleName(), ui::qpath(target));
        const auto infos = dialogs->of_kind(DialogCall::Kind::info);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].title, QStringLiteral("完了"));
        EXPECT_EQ(infos[0].text,
                  QStringLiteral("保存先を変更しました:\n%1").arg(ui::qpath(target)));
        EXPECT_TRUE(dialogs->of_kind(DialogCall::Kind::error).empty());
    }
    QString only_error() {
        const auto errors = dialogs->of_kind(DialogCall::Kind::error);
        EXPECT_EQ(errors.size(), 1u);
        if (errors.empty()) return {};
        EXPECT_EQ(errors[0].title, QStringLiteral("エラー"));
        return errors[0].text;
    }

    TempDir dir;
    std::filesystem::path old_dir;
    std::filesystem::path vault;
    std::string bytes;
};

}  // namespace kiv::test
