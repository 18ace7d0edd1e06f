// The two-step key row of the entry dialog reads a setup code's QR image: "QRコードを読み取る…"
// at the end of the row (where the build reads QR codes), the key of a screenshot on the
// clipboard in the field and saved, and an image without a key changing nothing.

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ui/common/qt_text.h"
#include "ui/entry/entry_dialog_peer.h"
#include "ui/entry/entry_dialog_test_helpers.h"
#include "ui/entry/field_set_form.h"
#include "ui/entry/qr_decoder.h"
#include "ui/entry/qr_key_menu.h"
#include "ui/entry/qr_key_reader.h"
#include "ui/entry/qr_test_images.h"
#include "ui/entry/totp_key_row.h"
#include "vault/totp/totp.h"

namespace kiv::test {
namespace {

// Each test opens the entry dialog, puts a picture on the system clipboard and triggers the key
// row's clipboard action, then checks the fields, the recorded message boxes and, in one case, the
// stored entry. The clipboard outlives the dialog, so it is emptied after each test, before the
// base fixture tears down; otherwise one test's picture would still be there for the next.
class EntryQrKeyTest : public EntryDialogFixture {
protected:
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        EntryDialogFixture::TearDown();
    }
    // Looked up through dlg on each call, so a dialog must be open first.
    ui::TotpKeyRow* totp_row() { return dlg->field_form()->totp_row(); }
};

TEST_F(EntryQrKeyTest, TheKeyRowEndsWithQrReading) {
    open_dialog();
    ui::TotpKeyRow* row = totp_row();
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->qr_menu(), nullptr);
    QPushButton* button = row->qr_menu()->button();
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("QRコードを読み取る…"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("QRコードを読み取る…"));
    EXPECT_TRUE(row->isAncestorOf(button));
    // Both corners are mapped into the row's coordinates, so they compare even if the buttons have
    // different parents.
    const QPoint copy = row->copy_button()->mapTo(row, QPoint(0, 0));
    const QPoint qr = button->mapTo(row, QPoint(0, 0));
    // x + width - 1 is the last pixel column of the copy button: at x 100 and 60 wide it ends at
    // 159, so 160 is the first position that passes.
    EXPECT_GT(qr.x(), copy.x() + row->copy_button()->width() - 1);  // after "コピー"
    EXPECT_EQ(qr.y(), copy.y());                                    // in the same row
}

TEST_F(EntryQrKeyTest, AScreenshotOnTheClipboardGivesTheKeyThatIsSaved) {
    load_lists(store(), Json::array());
    auto& d = open_dialog();
    type("site", "Example Shop");
    type("user", "alice@example.com");
    type("password", "pw");
    QGuiApplication::clipboard()->setImage(setup_page_screenshot({qr_fixture("totp_key.png")}));
    totp_row()->qr_menu()->clipboard_action()->trigger();
    EXPECT_TRUE(dialogs->calls.empty());
    EXPECT_EQ(text_of("totp"), QString::fromLatin1(TOTP_URI));
    EXPECT_TRUE(totp_row()->code_label()->isVisible());
    ASSERT_TRUE(EntryDialogPeer::_save(d));
    ASSERT_EQ(store().entries().size(), 1u);
    // The field holds the URI as the code gives it, but the entry is compared with the parsed key
    // written out again by to_uri, as the two spellings may differ.
    const auto key = totp::parse(TOTP_URI);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(store().entries().at(0).text("totp"), std::string(totp::to_uri(*key).view()));
}

// The code's issuer and account fill サービス名 and ユーザー名 where they are empty, and leave
// what was typed there.
TEST_F(EntryQrKeyTest, TheCodesIssuerAndAccountFillEmptyServiceAndUserNames) {
    const struct {
        const char* site;
        const char* user;
        const char* site_after;
        const char* user_after;
    } cases[] = {{"", "", "Example Shop", "alice@example.com"},
                 {"自分の店", "", "自分の店", "alice@example.com"},
                 {"  ", "bob", "Example Shop", "bob"}};
    open_dialog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        // One dialog serves all the cases. Without this reset, the key left by the previous case
        // would satisfy the check below even if nothing was read.
        type("totp", QString());
        type("site", QString::fromUtf8(c.site));
        type("user", QString::fromUtf8(c.user));
        QGuiApplication::clipboard()->setImage(setup_page_screenshot({qr_fixture("totp_key.png")}));
        totp_row()->qr_menu()->clipboard_action()->trigger();
        EXPECT_EQ(text_of("totp"), QString::fromLatin1(TOTP_URI));
        EXPECT_EQ(text_of("site"), QString::fromUtf8(c.site_after));
        EXPECT_EQ(text_of("user"), QString::fromUtf8(c.user_after));
    }
}

TEST_F(EntryQrKeyTest, AnImageWithoutAKeyLeavesTheFieldAsItWas) {
    open_dialog();
    // Sixteen Base32 digits, 80 bits: a readable key, so its code line is showing before the
    // picture is tried.
    type("totp", "JBSW Y3DP EHPK 3PXP");
    QGuiApplication::clipboard()->setImage(qr_fixture("web_address.png"));
    totp_row()->qr_menu()->clipboard_action()->trigger();
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::warning);
    EXPECT_EQ(dialogs->calls[0].owner, dlg.data());
    EXPECT_EQ(dialogs->calls[0].text, ui::qr_key_message(ui::QrKeyResult::Status::not_totp));
    // Compared with its spaces, so even a rewrite of the same key in another form would fail.
    EXPECT_EQ(text_of("totp"), QStringLiteral("JBSW Y3DP EHPK 3PXP"));
    EXPECT_TRUE(totp_row()->code_label()->isVisible());
}

}  // namespace
}  // namespace kiv::test
