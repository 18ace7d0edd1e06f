// On Windows the PIN settings dialog names Windows Hello, in both states and where it cannot be
// used.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "quick_unlock/pin_file.h"
#include "ui/settings/pin_settings_dialog.h"
#include "ui/settings/settings_test_helpers.h"
#include "ui/widgets/status_line.h"

namespace kiv::ui {
namespace {

class QuickUnlockTextsWindowsTest : public test::SettingsFixture {};

TEST_F(QuickUnlockTextsWindowsTest, TheDialogNamesWindowsHello) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    consent->availability = quick_unlock::ConsentAvailability::unavailable;
    auto off = std::make_unique<PinSettingsDialog>(parent.get(), store);
    EXPECT_TRUE(has_label(off.get(), QStringLiteral("🔑 Windows PIN でのログイン")));
    EXPECT_TRUE(
        has_label(off.get(), QStringLiteral("PINを設定すると、次回からマスターパスワードの\n"
                                            "代わりに Windows の PIN でも開けるようになります。\n"
                                            "マスターパスワードでのログインは引き続き使えます。")));
    off->pw_field()->setText(QString::fromUtf8(test::LONG_MASTER));
    QTest::mouseClick(off->enable_button(), Qt::LeftButton);
    EXPECT_EQ(off->msg()->text(),
              QStringLiteral("Windows Hello が設定されていないため、有効にできません。"
                             "先に Windows の設定で PIN を登録してください。"));
    off.reset();

    quick_unlock::save_pin_master(Secret(std::string(test::LONG_MASTER)));
    auto on = std::make_unique<PinSettingsDialog>(parent.get(), store);
    EXPECT_TRUE(
        has_label(on.get(), QStringLiteral("現在、PIN(Windows Hello)でこのアプリを開けます。\n"
                                           "解除すると、次回からはマスターパスワードのみで\n"
                                           "ログインする状態に戻ります。")));
}

}  // namespace
}  // namespace kiv::ui
