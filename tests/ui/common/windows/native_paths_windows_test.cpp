// On Windows paths are shown and stored with backslashes, though Qt's file dialogs answer with
// "/": in the data location window, the sidebar's data location box, the settings file after a
// change of location, and the export's "完了".

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/config.h"
#include "app/data_file.h"
#include "app/paths.h"
#include "ui/common/qt_text.h"
#include "ui/main/data_location_change.h"
#include "ui/main/data_location_test_helpers.h"
#include "ui/main/export_flow.h"
#include "ui/main/export_flow_peer.h"
#include "ui/unlock/save_location_window.h"
#include "vault/files/path_text.h"

namespace kiv::test {
namespace {

namespace fs = std::filesystem;
using Kind = DialogCall::Kind;

// `path` as Qt's file dialogs give it: "C:/Users/...".
QString as_qt_answers(const fs::path& path) {
    return QDir::fromNativeSeparators(QString::fromStdWString(path.native()));
}

// The Windows form: drive, then backslashes only.
QString windows_form(const fs::path& path) {
    return QString::fromStdWString(path.native());
}

TEST(NativePathsWindows, TheDataLocationWindowShowsAndReturnsThePickWithBackslashes) {
    ensure_gui_app();
    TempDir dir;
    ScopedScriptedDialogs dialogs;
    const fs::path picked = dir / "elsewhere" / "mine.dat";
    ASSERT_TRUE(as_qt_answers(picked).contains(QLatin1Char('/')));
    std::optional<fs::path> decided;
    auto* w = new ui::SaveLocationWindow(dir / "Documents" / "kiv_passwords.dat");
    QObject::connect(w, &ui::SaveLocationWindow::decided,
                     [&decided](const fs::path& p) { decided = p; });
    w->show();
    dialogs->save_answers.push_back(as_qt_answers(picked));
    QTest::mouseClick(find_button(w, QStringLiteral("参照...")), Qt::LeftButton);
    EXPECT_EQ(w->path_field()->text(), windows_form(picked));
    EXPECT_FALSE(w->path_field()->text().contains(QLatin1Char('/')));
    w->close();
    flush_events();
    ASSERT_TRUE(decided.has_value());
    EXPECT_EQ(decided->native(), picked.native());
    // Start-up writes the answer to the settings file as it stands.
    app::save_data_file_path(*decided);
    const std::string settings = read_file(app::paths().CONFIG_FILE);
    EXPECT_EQ(settings.find('/'), std::string::npos) << settings;
    std::filesystem::remove(app::paths().CONFIG_FILE);
}

class NativePathsDataLocation : public DataLocationTest {};

// (The change of location tidies the path it is given, lexically_normal, which on Windows also
// turns "/" into "\".)
TEST_F(NativePathsDataLocation, ANewPlaceIsShownAndStoredWithBackslashes) {
    auto& w = open_window(true);
    const fs::path target = dir / "moved" / "vault.dat";
    dialogs->save_answers.push_back(as_qt_answers(target));
    click_change(w);
    EXPECT_EQ(app::DATA_FILE.native(), target.native());
    const auto infos = dialogs->of_kind(Kind::info);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].text, QStringLiteral("保存先を変更しました:\n%1").arg(windows_form(target)));
    EXPECT_EQ(w.data_path_lbl()->accessibleName(), windows_form(target));
    EXPECT_FALSE(w.data_path_lbl()->text().contains(QLatin1Char('/')));
    // The settings file holds the path as Windows writes it (backslashes, doubled in JSON).
    const std::string settings = read_file(app::paths().CONFIG_FILE);
    EXPECT_EQ(settings.find('/'), std::string::npos) << settings;
    EXPECT_EQ(app::load_saved_data_file_path()->native(), target.native());
}

TEST_F(NativePathsDataLocation, APathReadWithSlashesIsShownWithBackslashes) {
    // As an earlier version wrote it into the settings file.
    app::DATA_FILE = fs::path(as_qt_answers(vault).toStdWString());
    auto& w = open_window(true);
    EXPECT_EQ(w.data_path_lbl()->accessibleName(), windows_form(vault));
    EXPECT_EQ(w.data_path_lbl()->text().remove(QLatin1Char('\n')), windows_form(vault));
}

TEST_F(NativePathsDataLocation, TheExportsDoneMessageNamesTheFileWithBackslashes) {
    auto& w = open_window(true);
    const fs::path target = dir / "exports" / "passwords_backup_plain.json";
    fs::create_directories(target.parent_path());
    dialogs->yes_no_answers.push_back(true);
    dialogs->save_answers.push_back(as_qt_answers(target));
    ui::ExportFlow flow(w);
    ExportFlowPeer::_export_plain(flow);
    const auto infos = dialogs->of_kind(Kind::info);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_TRUE(infos[0].text.startsWith(
        QStringLiteral("エクスポートしました（平文）:\n%1\n\n").arg(windows_form(target))))
        << infos[0].text.toStdString();
    EXPECT_TRUE(fs::exists(target));
}

}  // namespace
}  // namespace kiv::test
