// On Linux the screen capture setting says that X11 cannot keep a window out of captures: the
// program's own guard never claims it can, and the dialog offers nothing to choose.

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/config.h"
#include "ui/common/capture_guard.h"
#include "ui/common/capture_shield.h"
#include "ui/main/main_window.h"
#include "ui/settings/capture_settings_dialog.h"
#include "ui/settings/settings_openers.h"
#include "ui/settings/settings_test_helpers.h"

namespace kiv::ui {
namespace {

using CaptureTextsLinuxTest = test::SettingsFixture;

TEST_F(CaptureTextsLinuxTest, TheDialogSaysLinuxOnX11CannotHideWindowsAndOffersNoChoice) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    MainWindowOpeners openers;
    install_settings_openers(openers);
    MainWindow window(store, openers);
    window.show();
    QPointer<CaptureShield> shield = new CaptureShield(*qApp, make_platform_capture_guard(), true);
    EXPECT_FALSE(shield->can_hide());

    _open_capture_settings(window);
    auto* d = find_dialog<CaptureSettingsDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(has_label(d, QStringLiteral("Linux（X11）では、ウィンドウを画面の録画や\n"
                                            "画面共有から隠すことができません。\n"
                                            "この設定は Windows 版でのみ働きます。")));
    EXPECT_FALSE(d->save_button()->isEnabled());
    for (const auto& [value, button] : d->option_btns())
        EXPECT_FALSE(button->isEnabled()) << value;
    QTest::mouseClick(d->save_button(), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    delete d;
    delete shield.data();
}

}  // namespace
}  // namespace kiv::ui
