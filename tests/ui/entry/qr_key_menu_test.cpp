// "QRコードを読み取る…": the choice its button opens (an image file or the clipboard's image), the
// key it hands on, and the message box for an image without one.

#include "ui/entry/qr_key_menu.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/test_env.h"
#include "ui/common/qt_text.h"
#include "ui/entry/qr_key_reader.h"
#include "ui/entry/qr_test_images.h"
#include "ui/support/scripted_dialogs.h"
#include "ui/unlock/unlock_test_helpers.h"

namespace kiv::test {
namespace {

using Status = ui::QrKeyResult::Status;

// The fixture puts a QrKeyMenu on a button in a shown window and collects what its callback hands
// over in `keys`, while scripted dialogs answer in place of real ones and record their calls. The
// tests trigger the menu's actions, then compare both records: a key that was read arrives in
// `keys` with no warning, and other outcomes leave `keys` empty. The table-driven tests run their
// cases on one menu, so they clear both records before each case.
class QrKeyMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_gui_app();
        window = std::make_unique<QWidget>();
        // The window is the button's Qt parent and deletes it, so `window.reset()` takes the
        // button away too.
        auto* button = new QPushButton(ui::QrKeyMenu::button_text(), window.get());
        qr = new ui::QrKeyMenu(button, [this](const QString& uri) { keys.push_back(uri); });
        window->resize(400, 100);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The clipboard is shared by the whole process; without this, an image or text from one test
    // would reach the next.
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    std::unique_ptr<QWidget> window;  // made once the application exists
    ui::QrKeyMenu* qr = nullptr;
    std::vector<QString> keys;
    ScopedScriptedDialogs dialogs;
    TempDir dir;
};

TEST_F(QrKeyMenuTest, TheButtonOffersAnImageFileOrTheClipboard) {
    EXPECT_EQ(ui::QrKeyMenu::button_text(), QStringLiteral("QRコードを読み取る…"));
    QTest::mouseClick(qr->button(), Qt::LeftButton);
    // The click has to return with the menu still open, or its actions could not be read here.
    ASSERT_TRUE(qr->menu()->isVisible());
    QStringList texts;
    for (QAction* action : qr->menu()->actions())
        texts << action->text();
    EXPECT_EQ(texts, QStringList({QStringLiteral("画像ファイルを開く…"),
                                  QStringLiteral("クリップボードの画像")}));
    // Opening the menu and closing it again must neither ask for a file nor hand on a key.
    qr->menu()->hide();
    EXPECT_TRUE(dialogs->calls.empty());
    EXPECT_TRUE(keys.empty());
}

TEST_F(QrKeyMenuTest, AnImageFileGivesItsKeyOrAMessage) {
    // The name matches the dialog's *.png pattern but the content does not decode, so the failure
    // comes from reading the image.
    write_file(dir / "notes.png", "not an image");
    struct Case {
        const char* name;
        std::optional<QString> answer;  // the file dialog's
        std::optional<QString> key;
        QString message;  // the warning's text, empty for none
    };
    const QString unreadable = ui::qpath(dir / "notes.png");
    const Case cases[] = {
        {"a setup code", qr_fixture_path("totp_key.png"), QString::fromLatin1(TOTP_URI), {}},
        {"a web address", qr_fixture_path("web_address.png"), std::nullopt,
         ui::qr_key_message(Status::not_totp)},
        {"a file that is no image", ui::qs(u8text(dir / "notes.png")), std::nullopt,
         QStringLiteral("この画像ファイルを読み込めません:\n") + unreadable},
        {"cancelled", std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->calls.clear();
        keys.clear();
        // Replaces the whole list, so no unused answer carries over from an earlier case; nullopt
        // plays the user cancelling.
        dialogs->open_answers = {c.answer};
        qr->file_action()->trigger();
        // Stops the test before `front()` is called on an empty list.
        ASSERT_FALSE(dialogs->calls.empty());
        const DialogCall& open = dialogs->calls.front();
        EXPECT_EQ(open.kind, DialogCall::Kind::open_file);
        EXPECT_EQ(open.owner, window.get());
        ASSERT_FALSE(open.file_request.types.empty());
        EXPECT_TRUE(open.file_request.types.front().pattern.contains(QStringLiteral("*.png")));
        if (c.key) {
            EXPECT_EQ(keys, std::vector<QString>{*c.key});
        } else {
            EXPECT_TRUE(keys.empty());
        }
        if (c.message.isEmpty()) {
            // The file dialog itself is the one call. The web address case records two, open_file
            // and then warning, which is why the warning is looked up at index 1.
            EXPECT_EQ(dialogs->calls.size(), 1u);
        } else {
            ASSERT_EQ(dialogs->calls.size(), 2u);
            EXPECT_EQ(dialogs->calls[1].kind, DialogCall::Kind::warning);
            EXPECT_EQ(dialogs->calls[1].owner, window.get());
            EXPECT_EQ(dialogs->calls[1].title, QStringLiteral("QRコードの読み取り"));
            EXPECT_EQ(dialogs->calls[1].text, c.message);
        }
    }
}

TEST_F(QrKeyMenuTest, AWindowClosedWhileTheFileDialogIsOpenGetsNothing) {
    // The automatic lock closes the entry dialog while the file dialog waits for the user.
    dialogs->on_call = [this](const DialogCall& call) {
        // Destroys the window from inside the open_file call, while `trigger()` is still running.
        if (call.kind == DialogCall::Kind::open_file) window.reset();
    };
    // With the window alive this image leads to a warning, so a single recorded call proves that
    // the message was held back.
    dialogs->open_answers = {qr_fixture_path("web_address.png")};
    qr->file_action()->trigger();
    EXPECT_TRUE(keys.empty());
    ASSERT_EQ(dialogs->calls.size(), 1u);  // no message for a window that is gone
}

TEST_F(QrKeyMenuTest, TheClipboardsImageGivesItsKeyOrAMessage) {
    struct Case {
        const char* name;
        std::function<void(QClipboard&)> copy;
        std::optional<QString> key;
        QString message;
    };
    // The last case copies the very URI that the first one yields, but as text: only an image on
    // the clipboard counts.
    const Case cases[] = {
        {"a screenshot of the setup page",
         [](QClipboard& c) { c.setImage(setup_page_screenshot({qr_fixture("totp_key.png")})); },
         QString::fromLatin1(TOTP_URI),
         {}},
        {"a screenshot without a code",
         [](QClipboard& c) { c.setImage(setup_page_screenshot({})); }, std::nullopt,
         ui::qr_key_message(Status::no_qr_code)},
        {"text only", [](QClipboard& c) { c.setText(QString::fromLatin1(TOTP_URI)); }, std::nullopt,
         QStringLiteral("クリップボードに画像がありません。\n"
                        "QRコードが写った画面のスクリーンショットを撮ってから選んでください。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->calls.clear();
        keys.clear();
        // Setting an image or a text replaces the clipboard's earlier content, so the cases do not
        // affect each other.
        c.copy(*QGuiApplication::clipboard());
        qr->clipboard_action()->trigger();
        if (c.key) {
            EXPECT_EQ(keys, std::vector<QString>{*c.key});
            // No file dialog takes part here, so a key means zero calls and a warning is the first
            // call, at index 0.
            EXPECT_TRUE(dialogs->calls.empty());
        } else {
            EXPECT_TRUE(keys.empty());
            ASSERT_EQ(dialogs->calls.size(), 1u);
            EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::warning);
            EXPECT_EQ(dialogs->calls[0].text, c.message);
        }
    }
}

}  // namespace
}  // namespace kiv::test
