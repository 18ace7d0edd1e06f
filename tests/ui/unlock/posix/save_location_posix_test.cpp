// The data location window on POSIX: the folders it makes for the vault file are owner-only;
// folders that were there already keep their rights.

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <filesystem>

#include "support/posix/file_mode.h"
#include "ui/support/scripted_dialogs.h"
#include "ui/unlock/save_location_window.h"
#include "ui/unlock/unlock_test_helpers.h"

namespace kiv::ui {
namespace {

namespace fs = std::filesystem;

TEST(SaveLocationPosix, AcceptMakesOwnerOnlyFolders) {
    test::ensure_gui_app();
    test::TempDir dir;
    test::ScopedScriptedDialogs dialogs;
    fs::permissions(dir.path(), fs::perms(0755));
    QPointer<SaveLocationWindow> window =
        new SaveLocationWindow(dir / "Documents" / "inner" / "kiv_passwords.dat");
    window->show();
    QTest::mouseClick(test::find_button(window, QStringLiteral("この場所に保存して始める")),
                      Qt::LeftButton);
    test::flush_events();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(test::file_mode(dir.path()), 0755u);
    EXPECT_EQ(test::file_mode(dir / "Documents"), 0700u);
    EXPECT_EQ(test::file_mode(dir / "Documents" / "inner"), 0700u);
    delete window.data();
}

}  // namespace
}  // namespace kiv::ui
