// On Linux the PIN settings dialog names the system account's confirmation (polkit), never a
// Windows mechanism, in both states and where it cannot be used.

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

// Builds the PIN settings dialog twice on one vault, first without a saved PIN master and then
// with one, and compares the label texts in each state. In the first state it also tries to enable
// the PIN while the consent check is unavailable and reads the refusal. The saved PIN master is
// what switches the dialog from one state to the other, so it has to be written before the second
// dialog is built.
class QuickUnlockTextsLinuxTest : public test::SettingsFixture {
protected:
    // Looks at label texts only; one label containing the word is enough for true.
    static bool names_windows(const QWidget* root) {
        for (const QString& text : label_texts(root)) {
            if (text.contains(QStringLiteral("Windows"))) return true;
        }
        return false;
    }
};

TEST_F(QuickUnlockTextsLinuxTest, TheDialogNamesTheSystemAccountNotWindows) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    consent->availability = quick_unlock::ConsentAvailability::unavailable;
    auto off = std::make_unique<PinSettingsDialog>(parent.get(), store);
    EXPECT_FALSE(names_windows(off.get()));
    EXPECT_TRUE(has_label(off.get(), QStringLiteral("🔑 PINでのログイン")));
    EXPECT_TRUE(has_label(off.get(),
                          QStringLiteral("PINを設定すると、次回からマスターパスワードの\n"
                                         "代わりにシステムのアカウントでも開けるようになります。\n"
                                         "マスターパスワードでのログインは引き続き使えます。")));
    // The correct master password is entered, so the refusal comes from the unavailable consent
    // and not from a wrong password.
    off->pw_field()->setText(QString::fromUtf8(test::LONG_MASTER));
    QTest::mouseClick(off->enable_button(), Qt::LeftButton);
    EXPECT_EQ(off->msg()->text(),
              QStringLiteral("システムのアカウントでの確認（polkit）が使えないため、"
                             "有効にできません。"));
    off.reset();

    quick_unlock::save_pin_master(Secret(std::string(test::LONG_MASTER)));
    auto on = std::make_unique<PinSettingsDialog>(parent.get(), store);
    // The texts below exist only in the on state, so the test stops here if the dialog did not
    // pick up the saved PIN.
    ASSERT_TRUE(on->is_on_state());
    EXPECT_FALSE(names_windows(on.get()));
    EXPECT_TRUE(
        has_label(on.get(), QStringLiteral("現在、システムのアカウントでの確認（polkit）で\n"
                                           "このアプリを開けます。解除すると、次回からは\n"
                                           "マスターパスワードのみでログインする状態に"
                                           "戻ります。")));
}

}  // namespace
}  // namespace kiv::ui
