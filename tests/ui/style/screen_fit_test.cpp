// The program's windows on the screen the test program was started with: each opens within the
// screen's available area, title bar and frame included, with room for all it holds.
// tests/CMakeLists.txt runs these tests once per scale on a scripted 1600x1000 screen (the
// offscreen platform's screen configuration) and names the scale it set in KIV_TEST_SCREEN_SCALE,
// so that a run on the wrong screen fails.

#include <gtest/gtest.h>

#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <vector>

#include "ui/entry/entry_dialog.h"
#include "ui/main/main_window.h"
#include "ui/settings/auto_lock_settings_dialog.h"
#include "ui/settings/change_master_password_dialog.h"
#include "ui/settings/manage_categories_dialog.h"
#include "ui/settings/password_checkup_dialog.h"
#include "ui/settings/pin_settings_dialog.h"
#include "ui/settings/recovery_settings_dialog.h"
#include "ui/settings/settings_menu_dialog.h"
#include "ui/settings/settings_test_helpers.h"
#include "ui/style/window_geometry.h"
#include "ui/unlock/login_window.h"

namespace kiv::ui {
namespace {

class ScreenFitTest : public test::SettingsFixture {
protected:
    void SetUp() override {
        test::SettingsFixture::SetUp();
        const QByteArray scale = qgetenv("KIV_TEST_SCREEN_SCALE");
        if (!scale.isEmpty()) {
            QScreen* screen = QGuiApplication::primaryScreen();
            ASSERT_NE(screen, nullptr);
            ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), scale.toDouble());
        }
    }

    void TearDown() override {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            delete it->data();
        windows.clear();
        test::SettingsFixture::TearDown();
    }

    // Shows `w` (when it has not shown itself) and checks that it lies wholly within the available
    // area of its screen, frame included.
    void expect_on_screen(QWidget* w, const char* name) {
        SCOPED_TRACE(name);
        ASSERT_NE(w, nullptr);
        windows.emplace_back(w);
        if (!w->isVisible()) w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        test::flush_events();
        ASSERT_NE(w->screen(), nullptr);
        const QRect free_area = w->screen()->availableGeometry();
        const QRect outer = w->frameGeometry();
        EXPECT_TRUE(free_area.contains(outer))
            << "window " << outer.x() << "," << outer.y() << " " << outer.width() << "x"
            << outer.height() << " on " << free_area.x() << "," << free_area.y() << " "
            << free_area.width() << "x" << free_area.height();
        // Nothing inside is cut off: the layout's least size fits the window.
        const QSize least = w->minimumSizeHint();
        EXPECT_LE(least.width(), w->width()) << "content " << least.width() << " wide";
        EXPECT_LE(least.height(), w->height()) << "content " << least.height() << " tall";
    }

    MainWindow* main_window() {
        if (main_ == nullptr) {
            main_ = new MainWindow(store);
            expect_on_screen(main_, "main window");
        }
        return main_;
    }

    std::vector<QPointer<QWidget>> windows;
    MainWindow* main_ = nullptr;
};

TEST_F(ScreenFitTest, LoginAndMainWindow) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    PasswordStore locked;
    expect_on_screen(new LoginWindow(locked), "login");
    main_window();
}

TEST_F(ScreenFitTest, MainWindowKeepsItsSizeWhereItFitsAndTakesTheWholeWidthWhereNot) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    MainWindow* w = main_window();
    const QRect free_area = w->screen()->availableGeometry();
    const QRect outer = w->frameGeometry();
    const int frame_width = outer.width() - w->width();
    if (free_area.width() >= 1300 + frame_width) {
        // 1300 x 600 centred, as on any screen with room for it.
        EXPECT_EQ(w->size(), QSize(1300, 600));
        EXPECT_EQ(w->pos().x(), free_area.x() + floor_div(free_area.width() - 1300, 2));
    } else {
        EXPECT_EQ(outer.width(), free_area.width());
        EXPECT_EQ(outer.x(), free_area.x());
        const int frame_height = outer.height() - w->height();
        EXPECT_EQ(w->height(), std::min(600, free_area.height() - frame_height));
    }
}

TEST_F(ScreenFitTest, SettingsDialogs) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    expect_on_screen(new SettingsMenuDialog(main_window()), "settings menu");
    expect_on_screen(new AutoLockSettingsDialog(main_window(), 10, {}), "auto-lock");
    expect_on_screen(new PinSettingsDialog(main_window(), store), "PIN");
    expect_on_screen(new RecoverySettingsDialog(main_window(), store), "recovery code");
    expect_on_screen(new ChangeMasterPasswordDialog(main_window(), store, {}), "password change");
    expect_on_screen(new ManageCategoriesDialog(main_window(), store), "categories");
    expect_on_screen(new PasswordCheckupDialog(main_window()), "password check-up");
}

TEST_F(ScreenFitTest, EntryDialogWithTheCardFieldsReachesItsLastField) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    auto* dialog =
        new EntryDialog(main_window(), store, QStringLiteral("add"), std::nullopt, "card");
    expect_on_screen(dialog, "entry dialog, card");
    QLineEdit* csc = dialog->field("csc");
    ASSERT_NE(csc, nullptr);
    // Tabbed to from the first field, as a user reaches it.
    for (int i = 0; i < 40 && !csc->hasFocus(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        test::flush_events();
    }
    ASSERT_TRUE(csc->hasFocus());
    // On the screen, within the dialog and within the field area's view.
    const QRect on_screen(csc->mapToGlobal(QPoint(0, 0)), csc->size());
    EXPECT_TRUE(dialog->screen()->availableGeometry().contains(on_screen));
    const QRect in_dialog(csc->mapTo(dialog, QPoint(0, 0)), csc->size());
    EXPECT_TRUE(dialog->rect().contains(in_dialog));
    auto* scroll = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QRect in_view(csc->mapTo(scroll->viewport(), QPoint(0, 0)), csc->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(in_view));
}

}  // namespace
}  // namespace kiv::ui
