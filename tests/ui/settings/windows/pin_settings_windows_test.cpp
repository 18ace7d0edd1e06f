// The PIN settings dialog with the program's own Windows Hello verifier, not a stand-in: where
// Windows Hello cannot be used (under Wine the Windows Runtime class is missing), turning the PIN
// on says so and writes no PIN file, so no PIN login can fail later.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "quick_unlock/consent_verifier.h"
#include "quick_unlock/pin_file.h"
#include "quick_unlock/pin_verification.h"
#include "ui/settings/pin_settings_dialog.h"
#include "ui/settings/quick_unlock_texts.h"
#include "ui/settings/settings_test_helpers.h"
#include "ui/widgets/status_line.h"

namespace kiv::ui {
namespace {

class PinSettingsWindowsTest : public test::SettingsFixture {};

TEST_F(PinSettingsWindowsTest, WithoutWindowsHelloEnablingWritesNoPinFile) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    quick_unlock::set_consent_verifier(nullptr);  // the platform's own
    if (quick_unlock::check_pin_verification_available() !=
        quick_unlock::ConsentAvailability::unavailable) {
        GTEST_SKIP() << "Windows Hello can be used on this system";
    }
    auto dialog = std::make_unique<PinSettingsDialog>(parent.get(), store);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->pw_field()->setText(QString::fromUtf8(test::LONG_MASTER));
    QTest::mouseClick(dialog->enable_button(), Qt::LeftButton);
    EXPECT_EQ(dialog->msg()->text(), quick_unlock_texts().not_set_up);
    EXPECT_FALSE(quick_unlock::pin_file_exists());
    EXPECT_FALSE(dialog->is_on_state());
    ASSERT_NE(dialog->enable_button(), nullptr);
    EXPECT_TRUE(dialog->enable_button()->isEnabled());
    EXPECT_TRUE(dialogs->calls.empty());  // no "PINでのログインを有効にしました"
}

}  // namespace
}  // namespace kiv::ui
