// Two-step codes in the entry dialog and the main window: the key typed as sites show it is
// stored as an otpauth URI, keys that cannot be read are refused, the code line follows the clock,
// and both "コピー" and "コードをコピー" copy the code the way secrets are copied.

#include <QAccessible>
#include <QAccessibleEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <memory>

#include "app/config.h"
#include "base/clock.h"
#include "ui/common/qt_text.h"
#include "ui/common/totp_code.h"
#include "ui/entry/entry_dialog_peer.h"
#include "ui/entry/entry_dialog_test_helpers.h"
#include "ui/entry/field_set_form.h"
#include "ui/entry/totp_code_line.h"
#include "ui/entry/totp_key_row.h"
#include "ui/style/fonts.h"
#include "ui/support/secret_marks.h"
#include "ui/widgets/accessibility_notice.h"
#include "vault/totp/totp.h"

namespace kiv::test {
namespace {

using Kind = DialogCall::Kind;

// The RFC 6238 key "12345678901234567890", as a site shows it and as it is stored.
const QString TYPED_KEY = QStringLiteral("  gezd gnbv gy3t qojq gezd gnbv gy3t qojq ");
constexpr const char* STORED_KEY = "otpauth://totp/?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
constexpr const char* EIGHT_DIGITS =
    "otpauth://totp/Example:alice?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&digits=8";

std::vector<std::string> member_names(const Entry& e) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < e.size(); ++i)
        out.emplace_back(e.member(i).name);
    return out;
}

// The code of the stored key at `t`, as the core computes it.
QString code_at(const char* uri, std::int64_t t) {
    const auto key = totp::parse(uri);
    EXPECT_TRUE(key.has_value());
    return ui::qs(totp::code_at(*key, t).view());
}

class EntryTotpTest : public EntryDialogFixture {
protected:
    void SetUp() override {
        EntryDialogFixture::SetUp();
        set_time(59);  // RFC 6238: 94287082 (8 digits), one second before the next step
        ui::TimerDurations d;
        d.totp_refresh_ms = 20;
        d.clipboard_countdown_step_ms = 50;
        use_durations(d);
    }
    void TearDown() override {
        Clock::set_source({});
        EntryDialogFixture::TearDown();
    }
    void set_time(std::int64_t t) { set_time_ms(t * 1000); }
    void set_time_ms(std::int64_t ms) {
        Clock::set_source([ms] { return Clock::TimePoint(std::chrono::milliseconds(ms)); });
    }
    void type_login(const QString& key) {
        type("site", "Example");
        type("user", "alice");
        type("password", "pw");
        type("totp", key);
    }
    ui::TotpKeyRow* totp_row() { return dlg->field_form()->totp_row(); }
};

TEST_F(EntryTotpTest, AKeyAsSitesShowItIsStoredAsItsUriJustBeforeUpdated) {
    load_lists(store(), Json::array());
    auto& d = open_dialog();
    type_login(TYPED_KEY);
    ASSERT_TRUE(EntryDialogPeer::_save(d));
    ASSERT_EQ(store().entries().size(), 1u);
    const Entry& e = store().entries().at(0);
    EXPECT_EQ(e.text("totp"), STORED_KEY);
    EXPECT_EQ(member_names(e), (std::vector<std::string>{"category", "site", "user", "password",
                                                         "note", "totp", "updated"}));
    EXPECT_TRUE(dialogs->calls.empty());
}

TEST_F(EntryTotpTest, AKeyThatCannotBeReadIsRefusedAndNothingIsSaved) {
    load_lists(store(), Json::array());
    const std::vector<QString> bad{
        "not base32!",
        "GEZDGNBV1",  // 1 is no Base32 digit
        "otpauth://hotp/Example:alice?secret=GEZDGNBVGY3TQOJQ&counter=1",
        "otpauth://totp/Example:alice?issuer=Example",  // no secret
        "gezd gnbv gy3t qoj",                           // 75 bits: the paste broke off
    };
    auto& d = open_dialog();
    for (const QString& key : bad) {
        dialogs->calls.clear();
        type_login(key);
        QTest::mouseClick(d.save_button(), Qt::LeftButton);
        ASSERT_EQ(dialogs->calls.size(), 1u) << key.toStdString();
        EXPECT_EQ(dialogs->calls[0].kind, Kind::warning);
        EXPECT_EQ(dialogs->calls[0].title, "入力エラー");
        EXPECT_EQ(dialogs->calls[0].text, "2段階認証の鍵を読み取れません");
        EXPECT_EQ(text_of("totp"), key);  // kept for correcting
        EXPECT_FALSE(totp_row()->code_label()->isVisible()) << key.toStdString();
    }
    EXPECT_FALSE(dialog_gone());
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(store().entries().empty());
}

TEST_F(EntryTotpTest, TheCodeLineShowsTheGroupedCodeOfTheClockAndFollowsIt) {
    auto& d = open_dialog();
    ui::TotpKeyRow* row = totp_row();
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->code_label()->isVisible());  // no key, no line
    EXPECT_FALSE(row->refresh_timer().isActive());

    type("totp", TYPED_KEY);
    EXPECT_TRUE(row->code_label()->isVisible());
    EXPECT_EQ(row->code_label()->text(), "287 082");
    EXPECT_EQ(row->code_label()->text().remove(' '), code_at(STORED_KEY, 59));
    EXPECT_EQ(row->code_label()->font().family(), ui::font(ui::FONT_MONO).family());
    EXPECT_EQ(row->seconds_label()->text(), "あと1秒");

    // Past the end of the period the line changes by itself.
    set_time(61);
    const QString next = ui::grouped_code(code_at(STORED_KEY, 61));
    ASSERT_NE(next, "287 082");
    EXPECT_TRUE(QTest::qWaitFor([&] { return row->code_label()->text() == next; }, 2000));
    EXPECT_EQ(row->seconds_label()->text(), "あと29秒");

    // Eight digits: two groups of four.
    set_time(59);
    type("totp", EIGHT_DIGITS);
    EXPECT_EQ(row->code_label()->text(), "9428 7082");

    // "👁" shows the key plainly and hides it again.
    QTest::mouseClick(row->show_button(), Qt::LeftButton);
    EXPECT_EQ(d.field("totp")->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(row->show_button(), Qt::LeftButton);
    EXPECT_EQ(d.field("totp")->echoMode(), QLineEdit::Password);

    type("totp", "");
    EXPECT_FALSE(row->code_label()->isVisible());
    EXPECT_FALSE(row->refresh_timer().isActive());
    EXPECT_EQ(d.field("totp")->echoMode(), QLineEdit::Password);
}

// A screen reader reads the line as one text: the code and the seconds as they stand when it is
// read. It is told of a new code (and of the code going), never of a second passing.
TEST_F(EntryTotpTest, ScreenReadersReadTheCodeWithTheSecondsLeftAndHearOnlyOfANewCode) {
    std::vector<QString> changes;  // the line's name at each change it announced
    ui::set_accessibility_watcher([&](QAccessibleEvent& e) {
        QAccessibleInterface* iface = e.accessibleInterface();
        if (iface != nullptr && qobject_cast<ui::TotpCodeLine*>(iface->object()) != nullptr) {
            EXPECT_EQ(e.type(), QAccessible::NameChanged);
            changes.push_back(iface->text(QAccessible::Name));
        }
    });
    set_time(45);
    open_dialog();
    ui::TotpKeyRow* row = totp_row();
    type("totp", TYPED_KEY);
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(row->code_line());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->role(), QAccessible::StaticText);
    EXPECT_EQ(line->text(QAccessible::Name), "287 082、あと15秒");
    EXPECT_EQ(line->text(QAccessible::Description), "2段階認証コード");
    EXPECT_EQ(line->childCount(), 0);  // the labels are only its look

    // The seconds count down in what is read, unannounced.
    for (const int t : {46, 50, 58}) {
        set_time(t);
        row->refresh();
        EXPECT_EQ(line->text(QAccessible::Name), QStringLiteral("287 082、あと%1秒").arg(60 - t));
    }
    EXPECT_EQ(changes, (std::vector<QString>{"287 082、あと15秒"}));

    // A new code is announced once.
    set_time(61);
    const QString next = ui::grouped_code(code_at(STORED_KEY, 61));
    row->refresh();
    row->refresh();
    EXPECT_EQ(line->text(QAccessible::Name), next + "、あと29秒");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], next + "、あと29秒");

    // No key, nothing to read.
    type("totp", "");
    EXPECT_EQ(line->text(QAccessible::Name), "");
    EXPECT_EQ(changes.size(), 3u);
    ui::set_accessibility_watcher({});
}

// The line is looked at again when the clock that gives the code begins its next second, so the
// code of a new period shows as the period begins, not up to a second later.
TEST_F(EntryTotpTest, TheCodeLineIsLookedAtAgainOnTheClocksNextWholeSecond) {
    use_durations(ui::TimerDurations{});  // a look every second at the latest, as in production
    open_dialog();
    ui::TotpKeyRow* row = totp_row();
    const struct {
        std::int64_t ms;
        int wait_ms;
    } cases[] = {{59'700, 300}, {59'001, 999}, {59'999, 1}, {59'000, 1000}, {-1'250, 250}};
    for (const auto& c : cases) {
        set_time_ms(c.ms);
        type("totp", TYPED_KEY);
        EXPECT_TRUE(row->refresh_timer().isActive()) << c.ms;
        EXPECT_EQ(row->refresh_timer().interval(), c.wait_ms) << c.ms;
    }

    // At the edge of the period: the next look comes with the new period's first second.
    set_time_ms(59'700);
    type("totp", TYPED_KEY);
    EXPECT_EQ(row->code_label()->text(), "287 082");
    EXPECT_EQ(row->seconds_label()->text(), "あと1秒");
    set_time(60);  // what the clock reads when the look comes
    const QString next = ui::grouped_code(code_at(STORED_KEY, 60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->code_label()->text() == next; }, 2000));
    EXPECT_EQ(row->seconds_label()->text(), "あと30秒");
    EXPECT_EQ(row->refresh_timer().interval(), 1000);  // the whole next second
}

// The code and its seconds come from one reading of the clock: they never belong to different
// seconds, even where the clock passes the edge of a period between two readings.
TEST_F(EntryTotpTest, TheCodeAndItsSecondsLeftBelongToTheSameSecond) {
    open_dialog();
    auto readings = std::make_shared<std::int64_t>(59'800);
    Clock::set_source([readings] {
        const Clock::TimePoint t{std::chrono::milliseconds(*readings)};
        *readings += 400;  // each reading later than the one before
        return t;
    });
    type("totp", TYPED_KEY);
    const QString code = totp_row()->code_label()->text().remove(' ');
    const QString seconds = totp_row()->seconds_label()->text();
    const bool period_ending = code == code_at(STORED_KEY, 59) && seconds == "あと1秒";
    const bool period_begun = code == code_at(STORED_KEY, 60) && seconds == "あと30秒";
    EXPECT_TRUE(period_ending || period_begun)
        << code.toStdString() << " " << seconds.toStdString();
}

TEST_F(EntryTotpTest, CopyPutsTheCodeNotTheKeyOnTheClipboardWithTheCountdown) {
    app::save_clipboard_clear_seconds(3);
    auto& d = open_dialog();
    QGuiApplication::clipboard()->setText("before");
    QTest::mouseClick(totp_row()->copy_button(), Qt::LeftButton);  // no key: nothing
    EXPECT_EQ(clipboard_text(), "before");
    type("totp", "not a key!");
    QTest::mouseClick(totp_row()->copy_button(), Qt::LeftButton);
    EXPECT_EQ(clipboard_text(), "before");

    type("totp", TYPED_KEY);
    QTest::mouseClick(totp_row()->copy_button(), Qt::LeftButton);
    EXPECT_EQ(clipboard_text(), "287082");
    EXPECT_TRUE(test::has_secret_marks(QGuiApplication::clipboard()->mimeData()));
    EXPECT_EQ(window->status_label()->text(),
              "2段階認証コードをコピーしました（あと3秒でクリップボードを消去します）");
    EXPECT_TRUE(MainWindowPeer::clip_clear_job(*window).isActive());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !MainWindowPeer::clip_clear_job(*window).isActive(); }, 3000));
    EXPECT_EQ(clipboard_text(), "");
    EXPECT_FALSE(dialog_gone());
    (void)d;
}

TEST_F(EntryTotpTest, EntriesWithoutACodeKeepTheirMembersAndAnEmptiedFieldRemovesTheCode) {
    Json with_code = standard_entry("web", "withcode", "u", "pw");
    with_code.erase("updated");
    with_code["totp"] = EIGHT_DIGITS;
    with_code["updated"] = "2024-01-01 10:00";
    load_lists(store(), Json::array({standard_entry("web", "plain", "u", "pw", "n"), with_code}));
    const std::vector<std::string> login{"category", "site", "user", "password", "note", "updated"};
    ASSERT_EQ(member_names(store().entries().at(0)), login);

    auto& d = open_dialog("edit", 0);
    EXPECT_EQ(text_of("totp"), "");
    type("password", "new password");
    ASSERT_TRUE(EntryDialogPeer::_save(d));
    EXPECT_EQ(member_names(store().entries().at(0)), login);

    // A stored key opens masked, with its code; emptied, the member goes.
    auto& d2 = open_dialog("edit", 1);
    EXPECT_EQ(text_of("totp"), EIGHT_DIGITS);
    EXPECT_EQ(d2.field("totp")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(totp_row()->code_label()->text(), "9428 7082");
    type("totp", "  ");
    ASSERT_TRUE(EntryDialogPeer::_save(d2));
    EXPECT_EQ(member_names(store().entries().at(1)), login);
}

TEST_F(EntryTotpTest, MainWindowCopiesTheCodeOfTheSelectedEntryOnly) {
    app::save_clipboard_clear_seconds(3);
    Json with_code = standard_entry("web", "withcode", "u", "pw");
    with_code["totp"] = EIGHT_DIGITS;
    load_lists(store(), Json::array({standard_entry("web", "plain", "u", "pw"), with_code}));
    auto& w = open_window(/*show=*/true);
    QPushButton* code = w.code_button();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), "コードをコピー");
    EXPECT_FALSE(code->isEnabled());  // nothing selected
    select_row(w, 0);
    EXPECT_FALSE(code->isEnabled());
    select_row(w, 1);
    EXPECT_TRUE(code->isEnabled());

    QGuiApplication::clipboard()->setText("before");
    QTest::mouseClick(code, Qt::LeftButton);
    EXPECT_EQ(clipboard_text(), "94287082");
    EXPECT_TRUE(test::has_secret_marks(QGuiApplication::clipboard()->mimeData()));
    EXPECT_EQ(w.status_label()->text(),
              "2段階認証コードをコピーしました（あと3秒でクリップボードを消去します）");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !MainWindowPeer::clip_clear_job(w).isActive(); }, 3000));
    EXPECT_EQ(clipboard_text(), "");

    // The list shows nothing of the key, and a refresh leaves nothing selected.
    for (int c = 0; c < ui::EntryListModel::COLUMN_COUNT; ++c) {
        for (const QString& text : column_texts(w, c))
            EXPECT_FALSE(text.contains("GEZD") || text.contains("otpauth")) << c;
    }
    w._refresh_list();
    EXPECT_FALSE(code->isEnabled());
}

}  // namespace
}  // namespace kiv::test
