/*
 * Drives the login window through its widgets and checks which mode it opens in, what it tells the
 * user and when it gives way to the main window. The fixture points the program at a vault path in
 * a temporary folder; a test puts its vault or PIN file in place first and then opens the window,
 * because the mode is chosen at that moment. Results are read from the status line, the scripted
 * dialogs, the store, the disk and the switcher's current window. Handover finishes in the event
 * loop, so events are flushed before the main window is looked for.
 */
#include "ui/unlock/login_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>

#include "app/data_file.h"
#include "quick_unlock/pin_file.h"
#include "ui/common/window_switcher.h"
#include "ui/support/input_fields.h"
#include "ui/support/scripted_dialogs.h"
#include "ui/unlock/recovery_code_dialog.h"
#include "ui/unlock/recovery_window.h"
#include "ui/unlock/unlock_test_helpers.h"
#include "ui/widgets/status_line.h"

namespace kiv::ui {
namespace {

using test::DialogCall;

// The messages are compared as whole strings, so a change of wording in the window has to be
// repeated here.
const QString EMPTY_MSG = QStringLiteral("パスワードを入力してください");
const QString MISMATCH_MSG = QStringLiteral("パスワードが一致しません");
const QString SHORT_MSG = QStringLiteral("12文字以上で設定してください");
const QString WRONG_MSG = QStringLiteral("パスワードが違います");
const QString PIN_UNAVAILABLE_MSG =
    QStringLiteral("PINが使用できません。マスターパスワードで開いてください。");
const QString PIN_FAILED_MSG =
    QStringLiteral("PINでの復元に失敗しました。マスターパスワードで開いてください。");

// Starts a test with no vault file, no PIN file and PIN keys held in memory. The vault path is set
// but nothing is written there, so a test that adds no file gets the first set-up form.
class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensure_gui_app();
        key_store = std::make_shared<test::MemoryKeyStore>();
        quick_unlock::set_pin_key_store(key_store);
        // A leftover PIN file would add the PIN button to the unlock form. The error-code overload
        // keeps a failed removal from throwing out of the set-up.
        std::error_code ec;
        std::filesystem::remove(quick_unlock::PIN_FILE(), ec);
        switcher = test::make_test_switcher();
        // The counter is static and outlives a test, so it has to start again from zero for checks
        // such as "built is 1 after the handover".
        test::FakeMainWindow::built = 0;
        vault = dir / "vault.dat";
        test::use_data_file(vault);
    }
    void TearDown() override {
        // The switcher goes first and events are flushed while the store still exists, so that
        // windows waiting for deferred deletion are gone before the objects they use. The global
        // verifier and key store are reset after that, when no window can still ask for them.
        switcher.reset();
        test::flush_events();
        quick_unlock::set_consent_verifier(nullptr);
        quick_unlock::set_pin_key_store(nullptr);
        std::error_code ec;
        std::filesystem::remove(quick_unlock::PIN_FILE(), ec);
    }

    // Goes through the switcher, as a handover needs a current window to replace. A second call
    // replaces the window from the first, so a pointer kept from before must not be used again.
    // The cast gives null if something other than a login window is current.
    LoginWindow* open_login() {
        switcher->replace([this] { return new LoginWindow(store); });
        return qobject_cast<LoginWindow*>(switcher->current());
    }
    // Null as long as the login window is still current, which makes it the test for a finished
    // handover.
    test::FakeMainWindow* main_window() const {
        return qobject_cast<test::FakeMainWindow*>(switcher->current());
    }
    // Hidden dialogs are skipped, so a result of null means that no code is being shown, even if a
    // dialog object still exists as a child.
    RecoveryCodeDialog* code_dialog(LoginWindow* w) const {
        for (auto* d : w->findChildren<RecoveryCodeDialog*>()) {
            if (d->isVisible()) return d;
        }
        return nullptr;
    }
    // The second password is used on the set-up form alone; the unlock form has no such field and
    // the argument is then ignored. The click goes to the real button, so a disabled button would
    // leave the form unsubmitted.
    void type_and_submit(LoginWindow* w, const QString& pw, const QString& pw2 = QString()) {
        w->pw_field()->setText(pw);
        if (w->pw2_field() != nullptr) w->pw2_field()->setText(pw2);
        QTest::mouseClick(w->main_button(), Qt::LeftButton);
    }
    // Has to run before open_login(), since an open window keeps the mode it started with. The
    // member is updated to the path of the copy, so later checks and writes hit the file in use.
    void use_template(const std::filesystem::path& templ) {
        vault = test::use_vault_copy(templ, dir);
    }

    test::TempDir dir;
    std::filesystem::path vault;
    // Declared ahead of the switcher: members are destroyed in reverse order, so the store
    // outlives the windows that were given a reference to it.
    PasswordStore store;
    test::ScopedScriptedDialogs dialogs;
    std::shared_ptr<test::MemoryKeyStore> key_store;
    std::unique_ptr<WindowSwitcher> switcher;
};

// --- mode choice ---

TEST_F(LoginWindowTest, NoFileMeansFirstSetup) {
    LoginWindow* w = open_login();
    EXPECT_EQ(w->mode(), LoginWindow::Mode::first_setup);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("パスワードマネージャー"));
    ASSERT_NE(w->pw2_field(), nullptr);
    ASSERT_NE(w->want_recovery_box(), nullptr);
    EXPECT_TRUE(w->want_recovery_box()->isChecked());
    EXPECT_EQ(w->main_button()->text(), QStringLiteral("初期設定して開始"));
    EXPECT_EQ(w->pin_btn(), nullptr);
    EXPECT_EQ(w->forgot_link(), nullptr);
    EXPECT_EQ(w->pw_field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->pw_field()->accessibleName(), QStringLiteral("マスターパスワード"));
    EXPECT_EQ(w->pw2_field()->accessibleName(), QStringLiteral("確認入力"));
}

// Checks the label's own line breaks: text() holds the hint as it was set, shown_text() the lines
// as displayed. The window has to be shown and laid out first, as the height checks at the end
// depend on real geometry.
TEST_F(LoginWindowTest, SetUpHintBreaksAtItsBracketsNotInsideAWord) {
    LoginWindow* w = open_login();
    w->show();
    test::flush_events();
    WrapLabel* hint = nullptr;
    for (auto* label : w->findChildren<WrapLabel*>()) {
        if (label->text().startsWith(QStringLiteral("ヒント"))) hint = label;
    }
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->shown_text().split(QLatin1Char('\n')),
              QStringList({QStringLiteral("ヒント：記号を混ぜるより、長い言葉の組み合わせ"),
                           QStringLiteral("（例：さくらもちとあおいうみ2024）"),
                           QStringLiteral("の方が安全で覚えやすいです。")}));
    EXPECT_GE(hint->height(), hint->sizeHint().height());
    // The label's top left corner is mapped into window coordinates, so the check covers the whole
    // label and fails if any edge is cut off.
    EXPECT_TRUE(w->rect().contains(QRect(hint->mapTo(w, QPoint(0, 0)), hint->size())));
}

TEST_F(LoginWindowTest, ReadableFileMeansUnlockWithoutPinButtonWhenThereIsNoPinFile) {
    use_template(test::vault_templates().short_no_recovery);
    LoginWindow* w = open_login();
    EXPECT_EQ(w->mode(), LoginWindow::Mode::unlock);
    EXPECT_EQ(w->pw2_field(), nullptr);
    EXPECT_EQ(w->want_recovery_box(), nullptr);
    EXPECT_EQ(w->pin_btn(), nullptr);
    EXPECT_EQ(w->main_button()->text(), QStringLiteral("ロック解除"));
    ASSERT_NE(w->forgot_link(), nullptr);
    EXPECT_EQ(w->forgot_link()->text(), QStringLiteral("マスターパスワードを忘れた場合はこちら"));
}

// 420 wide; max(400, rh + 10) high, rh being the height the content asks for once laid out.
TEST_F(LoginWindowTest, HeightIsTheContentsPlusTenButNeverBelow400) {
    // One way of opening the window, with the files it needs and which side of the height rule
    // should win. At rh = 390 the content asks for exactly 400 and the minimum still counts as
    // deciding; at rh = 391 the window is 401 high and the content decides.
    struct Case {
        const char* mode;
        std::function<void()> prepare;
        bool content_decides;  // rh + 10 above 400
    };
    // The order matters, because files stay in place from one case to the next. The PIN case
    // relies on the vault copied by the case before it, and the last case overwrites that same
    // vault while the PIN file is still there.
    const std::vector<Case> cases = {
        {"first set-up", [] {}, true},
        {"unlock", [this] { use_template(test::vault_templates().short_no_recovery); }, false},
        {"unlock with a PIN file", [] { test::write_file(quick_unlock::PIN_FILE(), "anything"); },
         true},
        {"damaged file", [this] { test::write_file(vault, "{not json"); }, false},
    };
    for (const Case& c : cases) {
        c.prepare();
        LoginWindow* w = open_login();
        // The size is compared after the window is exposed and events are flushed, because the
        // layout's size hint is not final before that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        test::flush_events();
        const int rh = w->layout()->sizeHint().height();
        EXPECT_EQ(w->size(), QSize(420, std::max(400, rh + 10))) << c.mode;
        EXPECT_EQ(rh + 10 > 400, c.content_decides) << c.mode << " " << rh;
    }
}

// The content of the PIN file is not a valid one, yet the button appears: at opening, the presence
// of the file is enough. Whether it can be read shows up after the button is pressed.
TEST_F(LoginWindowTest, PinFileAddsThePinButton) {
    use_template(test::vault_templates().short_no_recovery);
    test::write_file(quick_unlock::PIN_FILE(), "anything");
    LoginWindow* w = open_login();
    ASSERT_NE(w->pin_btn(), nullptr);
    EXPECT_EQ(w->pin_btn()->text(), QStringLiteral("🔓 PIN で開く"));
    EXPECT_NE(test::find_button(w, QStringLiteral("🔓 PIN で開く")), nullptr);
}

// A file that exists but cannot be read as a vault must not lead to first set-up, which would
// write a new vault over it. The samples include valid JSON of the wrong shape, such as an array,
// and objects that lack needed content. Password field, status line, link and PIN button are all
// absent in this mode, so code that uses them has to expect null.
TEST_F(LoginWindowTest, BrokenOrIncompleteFilesOpenTheDamagedFileMode) {
    const std::vector<std::string> broken = {
        "{not json",
        R"({"salt": "", "master_hash": ""})",
        R"({"format": 2, "salt": "", "master_hash": "", "entries": ""})",
        R"([1, 2])",
        "",
    };
    for (const auto& bytes : broken) {
        test::write_file(vault, bytes);
        LoginWindow* w = open_login();
        EXPECT_EQ(w->mode(), LoginWindow::Mode::damaged_file) << bytes;
        EXPECT_EQ(w->pw_field(), nullptr);
        EXPECT_EQ(w->msg(), nullptr);
        EXPECT_EQ(w->forgot_link(), nullptr);
        EXPECT_EQ(w->pin_btn(), nullptr);
        ASSERT_NE(w->restore_button(), nullptr);
        EXPECT_EQ(w->restore_button()->text(), QStringLiteral("バックアップから復元する"));
    }
}

// The button stays disabled until an opener is set. One click then calls it once with the window
// as owner and the window's own store. The opener here restores nothing, so the window has to stay
// in damaged-file mode.
TEST_F(LoginWindowTest, DamagedModeRestoreButtonCallsTheOpenerOnceOneIsSet) {
    test::write_file(vault, "{broken");
    LoginWindow* w = open_login();
    EXPECT_FALSE(w->restore_button()->isEnabled());  // no restore dialog wired: nothing pretends
    int opened = 0;
    w->set_restore_opener([&](QWidget* owner, PasswordStore& s) {
        EXPECT_EQ(owner, w);
        EXPECT_EQ(&s, &store);
        ++opened;
    });
    ASSERT_TRUE(w->restore_button()->isEnabled());
    QTest::mouseClick(w->restore_button(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w->mode(), LoginWindow::Mode::damaged_file);
}

// --- first setup ---

struct SetupCheck {
    QString pw;
    QString pw2;
    QString message;
};

// The three rules are tried in a fixed order: empty, then mismatch, then length. A failure leaves
// the typed text in place and the vault file unwritten, and it is told on the status line and not
// in a dialog. The same window serves every row, so a message also has to replace the one before
// it.
TEST_F(LoginWindowTest, FirstSetupChecksInOrderAndWritesNothingOnFailure) {
    // The third row breaks two rules, being 11 characters long and different, and must report the
    // mismatch. The last row is 11 kana, which take 33 bytes in UTF-8, so it fails only if the
    // length is counted in characters and not in bytes.
    const std::vector<SetupCheck> checks = {
        {QString(), QString(), EMPTY_MSG},
        {QString(), QStringLiteral("abc"), EMPTY_MSG},
        {QStringLiteral("abcdefghijk"), QStringLiteral("abcdefghijX"), MISMATCH_MSG},  // 11 vs 11
        {QStringLiteral("abcdefghijk"), QStringLiteral("abcdefghijk"), SHORT_MSG},
        {QStringLiteral("あいうえおかきくけこさ"), QStringLiteral("あいうえおかきくけこさ"),
         SHORT_MSG},
    };
    LoginWindow* w = open_login();
    for (const auto& c : checks) {
        type_and_submit(w, c.pw, c.pw2);
        EXPECT_EQ(w->msg()->text(), c.message) << c.pw.toStdString();
        EXPECT_EQ(w->pw_field()->text(), c.pw);
        EXPECT_FALSE(std::filesystem::exists(vault));
    }
    EXPECT_TRUE(dialogs->calls.empty());
    EXPECT_EQ(switcher->current(), w);
}

TEST_F(LoginWindowTest, ReturnInEitherFieldSubmits) {
    LoginWindow* w = open_login();
    QTest::keyClick(w->pw_field(), Qt::Key_Return);
    EXPECT_EQ(w->msg()->text(), EMPTY_MSG);
    // Cleared so that the next message can come from nothing but the second key press. With "a"
    // against an empty confirmation the mismatch is reported before the length.
    w->msg()->setText(QString());
    w->pw_field()->setText(QStringLiteral("a"));
    QTest::keyClick(w->pw2_field(), Qt::Key_Return);
    EXPECT_EQ(w->msg()->text(), MISMATCH_MSG);
}

// The expected numbers match the password fields on each form: two at set-up, one at unlock. The
// window is opened again after the vault is copied in, since the first one stays in set-up mode.
TEST_F(LoginWindowTest, MasterPasswordFieldsAreMaskedButTakeComposedText) {
    LoginWindow* w = open_login();
    EXPECT_EQ(test::check_fields_of(w, QStringLiteral("初期設定")), 2);

    use_template(test::vault_templates().short_no_recovery);
    w = open_login();
    ASSERT_EQ(w->mode(), LoginWindow::Mode::unlock);
    EXPECT_EQ(test::check_fields_of(w, QStringLiteral("ロック解除")), 1);
}

// The vault is written and the store unlocked before the code is shown, but the main window waits
// until the user has confirmed the code. "twelve chars" is exactly 12 characters long, the
// shortest password that set-up accepts.
TEST_F(LoginWindowTest, FirstSetupWithRecoveryShowsTheCodeThenHandsOver) {
    LoginWindow* w = open_login();
    // The handover deletes the login window, after which the plain pointer dangles. The guarded
    // pointer turns null instead and can be checked safely.
    QPointer<LoginWindow> guard(w);
    type_and_submit(w, QStringLiteral("twelve chars"), QStringLiteral("twelve chars"));
    ASSERT_TRUE(std::filesystem::exists(vault));
    EXPECT_TRUE(store.is_unlocked());
    EXPECT_TRUE(store.recovery_available());
    RecoveryCodeDialog* d = code_dialog(w);
    ASSERT_NE(d, nullptr);
    // Four groups of five characters and three hyphens: 4 * 5 + 3 = 23.
    EXPECT_EQ(d->code_label()->text().size(), 23);
    EXPECT_EQ(switcher->current(), w);  // no main window before "続ける"
    EXPECT_EQ(test::FakeMainWindow::built, 0);

    // The box comes first because the continue button is disabled until it is ticked, and click()
    // on a disabled button does nothing.
    d->confirm_box()->click();
    d->continue_button()->click();
    test::flush_events();
    ASSERT_NE(main_window(), nullptr);
    EXPECT_EQ(main_window()->store, &store);
    EXPECT_EQ(test::FakeMainWindow::built, 1);
    EXPECT_TRUE(guard.isNull());  // the login window is gone
}

TEST_F(LoginWindowTest, FirstSetupWithoutRecoveryHandsOverAtOnce) {
    LoginWindow* w = open_login();
    // The box is ticked by default, so this click turns recovery off.
    w->want_recovery_box()->click();
    type_and_submit(w, QStringLiteral("twelve chars"), QStringLiteral("twelve chars"));
    // Looked up before the flush, because the flush may delete the login window that the search
    // starts from.
    EXPECT_EQ(code_dialog(w), nullptr);
    test::flush_events();
    ASSERT_NE(main_window(), nullptr);
    EXPECT_FALSE(store.recovery_available());
    EXPECT_TRUE(dialogs->calls.empty());
}

// The data location window was closed on a proposed place whose folder does not exist yet.
TEST_F(LoginWindowTest, FirstSetupMakesTheMissingFolderOfTheVaultFile) {
    test::use_data_file(dir / "Documents" / "vault.dat");
    LoginWindow* w = open_login();
    ASSERT_EQ(w->mode(), LoginWindow::Mode::first_setup);
    w->want_recovery_box()->click();
    type_and_submit(w, QStringLiteral("twelve chars"), QStringLiteral("twelve chars"));
    test::flush_events();
    EXPECT_TRUE(dialogs->calls.empty());
    ASSERT_NE(main_window(), nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Documents" / "vault.dat"));
}

TEST_F(LoginWindowTest, FailedWriteDuringSetupShowsTheErrorAndStaysOnTheForm) {
    // A regular file stands where a folder is needed, so creating the vault fails whatever rights
    // the user has. Removing write permission would not stop a privileged user.
    test::write_file(dir / "taken", "a file where the vault's folder belongs");
    test::use_data_file(dir / "taken" / "vault.dat");
    LoginWindow* w = open_login();
    ASSERT_EQ(w->mode(), LoginWindow::Mode::first_setup);
    w->want_recovery_box()->click();
    type_and_submit(w, QStringLiteral("twelve chars"), QStringLiteral("twelve chars"));
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::error);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("エラー"));
    EXPECT_TRUE(dialogs->calls[0].text.startsWith(
        QStringLiteral("データファイルを保存できませんでした。\n")));
    // The fixed first line is 20 characters long with its line break, so a size above 22 means at
    // least three characters of reason.
    EXPECT_GT(dialogs->calls[0].text.size(), 22);  // the reason follows
    EXPECT_EQ(switcher->current(), w);
    // The form keeps the password, so the user can submit again once the cause is gone.
    EXPECT_EQ(w->pw_field()->text(), QStringLiteral("twelve chars"));
    EXPECT_EQ(test::FakeMainWindow::built, 0);
}

// --- unlock ---

TEST_F(LoginWindowTest, WrongPasswordKeepsTheFieldAndTheStoreLocked) {
    use_template(test::vault_templates().short_no_recovery);
    LoginWindow* w = open_login();
    type_and_submit(w, QString());
    EXPECT_EQ(w->msg()->text(), EMPTY_MSG);
    type_and_submit(w, QStringLiteral("wrong password"));
    EXPECT_EQ(w->msg()->text(), WRONG_MSG);
    EXPECT_EQ(w->pw_field()->text(), QStringLiteral("wrong password"));
    EXPECT_FALSE(store.is_unlocked());
    EXPECT_EQ(switcher->current(), w);
}

TEST_F(LoginWindowTest, ShortMasterPasswordGetsTheAdviceThenTheMainWindow) {
    use_template(test::vault_templates().short_no_recovery);
    LoginWindow* w = open_login();
    // Starts as true so that the check below also fails if the dialog hook never runs.
    bool main_open_during_advice = true;
    dialogs->on_call = [&](const DialogCall&) {
        main_open_during_advice = test::FakeMainWindow::built > 0;
    };
    // The advice is judged on the password just typed. It does not block the unlock: the main
    // window follows once the dialog has returned.
    type_and_submit(w, QString::fromLatin1(test::SHORT_MASTER));
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::info);
    EXPECT_EQ(dialogs->calls[0].owner, w);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("マスターパスワードについて"));
    EXPECT_EQ(dialogs->calls[0].text,
              QStringLiteral("現在のマスターパスワードは12文字未満です。\n短いパスワードは総当たり"
                             "攻撃に弱いため、\n余裕のあるときに変更することをおすすめします。"));
    EXPECT_FALSE(main_open_during_advice);
    test::flush_events();
    ASSERT_NE(main_window(), nullptr);
}

TEST_F(LoginWindowTest, LongMasterPasswordUnlocksWithoutAdvice) {
    use_template(test::vault_templates().with_recovery);
    LoginWindow* w = open_login();
    type_and_submit(w, QString::fromLatin1(test::LONG_MASTER));
    EXPECT_TRUE(dialogs->calls.empty());
    test::flush_events();
    ASSERT_NE(main_window(), nullptr);
    EXPECT_EQ(store.entries().size(), 1u);
}

// Unlocking an old vault rewrites it as format 2 and issues a recovery code, which the store holds
// in pending_recovery_code until the window takes it. The code must be shown here, and the main
// window waits for it as it does at first set-up.
TEST_F(LoginWindowTest, LegacyVaultShowsTheNewCodeFirstAndNoAdvice) {
    use_template(test::vault_templates().legacy_short);
    LoginWindow* w = open_login();
    ASSERT_EQ(w->mode(), LoginWindow::Mode::unlock);
    type_and_submit(w, QString::fromLatin1(test::SHORT_MASTER));
    EXPECT_FALSE(store.pending_recovery_code.has_value());  // taken and cleared
    RecoveryCodeDialog* d = code_dialog(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(store.file_format(), 2);
    d->confirm_box()->click();
    d->continue_button()->click();
    test::flush_events();
    ASSERT_NE(main_window(), nullptr);
    EXPECT_TRUE(dialogs->calls.empty());  // the short-password advice is not shown on this path
}

// The mode was fixed while the file still existed. The typed password is 12 characters long and
// would pass the set-up checks, so a window that chose its mode again on submit would silently
// create a new, empty vault. An error and no file are expected instead.
TEST_F(LoginWindowTest, VanishedFileInUnlockModeIsReportedNotSetUp) {
    use_template(test::vault_templates().short_no_recovery);
    LoginWindow* w = open_login();
    std::filesystem::remove(vault);
    type_and_submit(w, QStringLiteral("twelve chars"));
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("エラー"));
    EXPECT_FALSE(std::filesystem::exists(vault));
    EXPECT_EQ(switcher->current(), w);
}

// --- the link ---

TEST_F(LoginWindowTest, LinkWithoutRecoveryDataOnlyExplains) {
    use_template(test::vault_templates().short_no_recovery);
    LoginWindow* w = open_login();
    QTest::mouseClick(w->forgot_link(), Qt::LeftButton);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::info);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("復元する手段はありません"));
    EXPECT_EQ(
        dialogs->calls[0].text,
        QStringLiteral("このデータは復旧コードを発行していないため、\nマスターパスワードを忘れた"
                       "場合、復元する手段はありません。\n\nお手数ですが、マスターパスワードを"
                       "正確に思い出してください。"));
    EXPECT_EQ(w->findChild<RecoveryWindow*>(), nullptr);
}

TEST_F(LoginWindowTest, LinkWithRecoveryDataOpensTheRecoveryWindow) {
    use_template(test::vault_templates().with_recovery);
    LoginWindow* w = open_login();
    QTest::mouseClick(w->forgot_link(), Qt::LeftButton);
    auto* r = w->findChild<RecoveryWindow*>();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(r->step(), RecoveryWindow::Step::code);
    EXPECT_TRUE(dialogs->calls.empty());
}

// --- PIN ---

class LoginPinTest : public LoginWindowTest {
protected:
    // The vault copied here opens with SHORT_MASTER, so any other pin_master plays a saved
    // password that no longer fits. A null pin_master writes a PIN file that cannot be read.
    // Verifier and file are both set before the window opens, since the PIN button depends on the
    // file being there.
    LoginWindow* open_with_pin(const std::string& consent, const char* pin_master) {
        use_template(test::vault_templates().short_no_recovery);
        verifier = std::make_shared<test::FixedConsentVerifier>(consent);
        quick_unlock::set_consent_verifier(verifier);
        if (pin_master != nullptr) {
            quick_unlock::save_pin_master(Secret(pin_master));
        } else {
            test::write_file(quick_unlock::PIN_FILE(), "not a pin file");
        }
        return open_login();
    }
    // The first checks run right after the click, before the event loop can deliver the verifier's
    // answer, so they see the waiting state: button disabled, text changed, window minimised. The
    // wait then ends on either outcome.
    void press_pin_and_wait(LoginWindow* w) {
        w->show();
        QTest::mouseClick(w->pin_btn(), Qt::LeftButton);
        EXPECT_FALSE(w->pin_btn()->isEnabled());
        EXPECT_EQ(w->pin_btn()->text(), QStringLiteral("確認中…"));
        EXPECT_TRUE(w->isMinimized());
        QPointer<LoginWindow> guard(w);
        // On success the login window may be deleted during the wait, so the guard is tested
        // before its button is touched. The order of the conditions must stay as it is.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return guard.isNull() || w->pin_btn()->isEnabled() || main_window() != nullptr; },
            5000));
        test::flush_events();
    }
    // The state after any failed PIN attempt: the window is restored and still current, the button
    // can be pressed again and the store is locked. It reads the window directly, so it must not
    // be used after a successful unlock.
    void expect_idle(LoginWindow* w, const QString& message) {
        EXPECT_TRUE(w->pin_btn()->isEnabled());
        EXPECT_EQ(w->pin_btn()->text(), QStringLiteral("🔓 PIN で開く"));
        EXPECT_EQ(w->msg()->text(), message);
        EXPECT_FALSE(w->isMinimized());
        EXPECT_FALSE(store.is_unlocked());
        EXPECT_EQ(switcher->current(), w);
    }
    std::shared_ptr<test::FixedConsentVerifier> verifier;
};

TEST_F(LoginPinTest, CancelledPromptBringsTheWindowBackWithoutMessage) {
    LoginWindow* w = open_with_pin("CANCELED", test::SHORT_MASTER);
    // An old message is planted so that the empty text expected below proves that it was cleared.
    w->msg()->setText(QStringLiteral("old message"));
    press_pin_and_wait(w);
    expect_idle(w, QString());
    EXPECT_EQ(verifier->last_message, "パスワードマネージャー: ロック解除");
    // The prompt belongs to the login window (Windows places it over that window).
    EXPECT_NE(verifier->last_window, 0u);
    EXPECT_EQ(verifier->last_window, static_cast<quick_unlock::NativeWindow>(w->winId()));
}

// Two different answers lead to the same message. Each round opens a new window, which replaces
// the one from the round before.
TEST_F(LoginPinTest, UnavailableAndErrorSayThePinCannotBeUsed) {
    for (const char* result : {"UNAVAILABLE", "ERROR"}) {
        LoginWindow* w = open_with_pin(result, test::SHORT_MASTER);
        press_pin_and_wait(w);
        expect_idle(w, PIN_UNAVAILABLE_MSG);
    }
}

// text() still returns the message in one piece, while shown_text() has the break after the first
// sentence. Comparing messages elsewhere therefore goes through text().
TEST_F(LoginPinTest, PinMessageWrapsAfterItsFirstSentenceAndIsShownWhole) {
    LoginWindow* w = open_with_pin("UNAVAILABLE", test::SHORT_MASTER);
    press_pin_and_wait(w);
    test::flush_events();
    StatusLine* msg = w->msg();
    ASSERT_EQ(msg->text(), PIN_UNAVAILABLE_MSG);
    EXPECT_EQ(msg->shown_text(),
              QStringLiteral("PINが使用できません。\nマスターパスワードで開いてください。"));
    // The label has all the room its two lines ask for, inside the window.
    EXPECT_GE(msg->width(), msg->sizeHint().width());
    EXPECT_GE(msg->height(), msg->sizeHint().height());
    EXPECT_TRUE(w->rect().contains(QRect(msg->mapTo(w, QPoint(0, 0)), msg->size())));
}

// Consent is given, so the failure comes from reading the file. The file is kept after the
// failure, as it is for a stale password.
TEST_F(LoginPinTest, UnreadablePinFileFailsAndIsKept) {
    LoginWindow* w = open_with_pin("VERIFIED", nullptr);
    press_pin_and_wait(w);
    expect_idle(w, PIN_FAILED_MSG);
    EXPECT_TRUE(quick_unlock::pin_file_exists());
}

// Here the PIN file reads well but its password does not open the vault. The user sees the same
// message as for an unreadable file.
TEST_F(LoginPinTest, StalePinPasswordFailsAndKeepsThePinFile) {
    LoginWindow* w = open_with_pin("VERIFIED", "an earlier password");
    press_pin_and_wait(w);
    expect_idle(w, PIN_FAILED_MSG);
    EXPECT_TRUE(quick_unlock::pin_file_exists());
}

// A PIN unlock takes the same path as a typed password, including the advice for a short one. The
// login window may be gone after the wait, so everything is checked through the fixture.
TEST_F(LoginPinTest, VerifiedPinUnlocksAdvisesTheShortPasswordAndHandsOver) {
    LoginWindow* w = open_with_pin("VERIFIED", test::SHORT_MASTER);
    press_pin_and_wait(w);
    ASSERT_NE(main_window(), nullptr);
    EXPECT_TRUE(store.is_unlocked());
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("マスターパスワードについて"));
}

}  // namespace
}  // namespace kiv::ui
