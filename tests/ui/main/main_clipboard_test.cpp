// Copying secrets from the main window: the field by category, the countdown, the clearing that
// leaves other texts alone, and the clearing when the window closes.

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include "app/config.h"
#include "ui/clipboard/secret_clipboard.h"
#include "ui/main/main_window_test_helpers.h"
#include "ui/support/secret_marks.h"

namespace kiv::test {
namespace {

// Every text the status line shows from now until the clipboard's clearing has run (at most 3 s).
std::vector<QString> status_texts_until_cleared(ui::MainWindow& w) {
    std::vector<QString> seen{w.status_label()->text()};
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString now = w.status_label()->text();
            if (now != seen.back()) seen.push_back(now);
            return !MainWindowPeer::clip_clear_job(w).isActive();
        },
        3000))
        << "the clipboard was never cleared";
    return seen;
}

class MainClipboardTest : public MainWindowFixture {
protected:
    void use_countdown(int seconds, int step_ms) {
        app::save_clipboard_clear_seconds(seconds);
        ui::TimerDurations d;
        d.clipboard_countdown_step_ms = step_ms;
        use_durations(d);
    }
};

TEST_F(MainClipboardTest, CopiesTheFieldOfTheCategoryWithTheSecretHint) {
    Json no_category = standard_entry("", "nc", "u", "nc-pass");
    Json card_without_number = card_entry("4111111111111111", "T");
    card_without_number["card_number"] = "";
    load_lists(store(), Json::array({
                            standard_entry("web", "w", "u", "web-pass"),
                            card_entry("4111111111111234", "TARO"),
                            bank_entry("みずほ", "渋谷", "7654321"),
                            no_category,
                            card_without_number,
                            standard_entry("web", "empty", "u", ""),
                        }));
    auto& w = open_window();
    struct Case {
        int row;
        QString copied;  // empty: nothing copied
        QString status;
    };
    const std::vector<Case> cases{
        {0, "web-pass", "パスワードをコピーしました"},
        {1, "4111111111111234", "カード番号をコピーしました"},
        {2, "7654321", "口座番号をコピーしました"},
        {3, "nc-pass", "パスワードをコピーしました"},
        {4, "", "カード番号が設定されていません"},
        {5, "", "パスワードが設定されていません"},
    };
    for (const auto& c : cases) {
        QGuiApplication::clipboard()->setText("before");
        select_row(w, c.row);
        MainWindowPeer::copy_selected_secret(w);
        EXPECT_EQ(w.status_label()->text(), c.status) << c.row;
        if (c.copied.isEmpty()) {
            EXPECT_EQ(clipboard_text(), "before") << c.row;  // left alone
            continue;
        }
        EXPECT_EQ(clipboard_text(), c.copied) << c.row;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        EXPECT_TRUE(test::has_secret_marks(data)) << c.row;
    }
    EXPECT_FALSE(MainWindowPeer::clip_clear_job(w).isActive());  // clearing is off: no countdown
}

TEST_F(MainClipboardTest, CountdownStepsDownAndClearsTheClipboardAndStatus) {
    use_countdown(3, 100);
    load_lists(store(), Json::array({standard_entry("web", "w", "u", "s3cret")}));
    auto& w = open_window();
    select_row(w, 0);
    MainWindowPeer::copy_selected_secret(w);
    EXPECT_EQ(clipboard_text(), "s3cret");
    const std::vector<QString> seen = status_texts_until_cleared(w);
    const std::vector<QString> expected{
        "パスワードをコピーしました（あと3秒でクリップボードを消去します）",
        "パスワードをコピーしました（あと2秒でクリップボードを消去します）",
        "パスワードをコピーしました（あと1秒でクリップボードを消去します）",
        "",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(clipboard_text(), "");
}

TEST_F(MainClipboardTest, ATextCopiedMeanwhileStaysAndTheStatusStillClears) {
    use_countdown(2, 50);
    auto& w = open_window();
    MainWindowPeer::copy_to_clipboard(w, "secret-value");
    EXPECT_EQ(w.status_label()->text(),
              QStringLiteral("内容をコピーしました（あと2秒でクリップボードを消去します）"));
    QGuiApplication::clipboard()->setText("the user's own text");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !MainWindowPeer::clip_clear_job(w).isActive(); }, 2000));
    EXPECT_EQ(clipboard_text(), "the user's own text");
    EXPECT_TRUE(w.status_label()->text().isEmpty());
}

TEST_F(MainClipboardTest, ASecondCopyRestartsTheCountdownWithItsNameAndValue) {
    use_countdown(3, 50);
    auto& w = open_window();
    MainWindowPeer::copy_to_clipboard(w, "first", "パスワード");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return MainWindowPeer::clip_countdown_remaining(w) == 1; }, 2000));
    // One step down, the second copy: its name, its value and the full time again.
    MainWindowPeer::copy_to_clipboard(w, "second", "CSC");
    const std::vector<QString> seen = status_texts_until_cleared(w);
    const std::vector<QString> expected{
        "CSCをコピーしました（あと3秒でクリップボードを消去します）",
        "CSCをコピーしました（あと2秒でクリップボードを消去します）",
        "CSCをコピーしました（あと1秒でクリップボードを消去します）",
        "",
    };
    EXPECT_EQ(seen, expected);
    // The second value was the one watched: the end of the countdown cleared it.
    EXPECT_EQ(clipboard_text(), "");
}

TEST_F(MainClipboardTest, ClosingTheWindowDuringACountdownClearsTheCopiedValue) {
    use_countdown(60, 1000);
    auto& w = open_window(/*show=*/true);
    MainWindowPeer::copy_to_clipboard(w, "closing-secret", "パスワード");
    ASSERT_EQ(clipboard_text(), "closing-secret");
    w.close();
    EXPECT_EQ(clipboard_text(), "");
    EXPECT_FALSE(MainWindowPeer::clip_clear_job(w).isActive());
}

TEST_F(MainClipboardTest, ClosingLeavesAnotherTextAndClearingOffNeverClears) {
    auto& w = open_window(/*show=*/true);  // clearing off
    MainWindowPeer::copy_to_clipboard(w, "kept", "パスワード");
    EXPECT_EQ(w.status_label()->text(), QStringLiteral("パスワードをコピーしました"));
    w.close();
    EXPECT_EQ(clipboard_text(), "kept");
}

TEST_F(MainClipboardTest, ClearingSettingAppliesFromTheNextCopyAndIsStored) {
    use_countdown(30, 60000);
    auto& w = open_window();
    MainWindowPeer::copy_to_clipboard(w, "one");
    MainWindowPeer::apply_clipboard_clear_seconds(w, 0);
    EXPECT_EQ(app::load_clipboard_clear_seconds(), 0);
    EXPECT_TRUE(
        MainWindowPeer::clip_clear_job(w).isActive());  // the running countdown keeps its time
    MainWindowPeer::copy_to_clipboard(w, "two");
    EXPECT_FALSE(MainWindowPeer::clip_clear_job(w).isActive());
    EXPECT_EQ(w.status_label()->text(), QStringLiteral("内容をコピーしました"));
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

// The longest footer message, the countdown after copying a card's security code, is shown
// whole at the window's first size and in a narrower window: it takes more lines rather than
// being cut off. At the first size two lines fit in the footer's usual height.
TEST_F(MainClipboardTest, CountdownTextIsShownWholeInTheFooter) {
    use_countdown(30, 10000);
    load_lists(store(), Json::array({card_entry("4111111111111234", "TARO")}));
    auto& w = open_window(/*show=*/true);
    QWidget* footer = w.status_label()->parentWidget();
    const int footer_height = footer->height();
    EXPECT_LE(footer_height, w.copy_button()->height() + 14);
    select_row(w, 0);
    MainWindowPeer::copy_selected_secret(w);
    ui::StatusLine* status = w.status_label();
    ASSERT_TRUE(status->text().contains(QStringLiteral("30秒")));
    ASSERT_EQ(w.width(), 1300);
    const QString countdown = QStringLiteral("（あと30秒でクリップボードを消去します）");
    ASSERT_TRUE(status->text().endsWith(countdown));
    const QString copied = status->text().chopped(countdown.size());  // "…をコピーしました"
    for (const int width : {1300, 1000}) {
        w.resize(width, w.height());
        QCoreApplication::processEvents();
        // Whole, and at the window's opening size on one line or broken before the bracket,
        // never inside a word.
        const QStringList lines = status->shown_text().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.join(QString()), status->text()) << width;
        if (width == 1300) {
            EXPECT_TRUE(lines == QStringList({copied + countdown}) ||
                        lines == QStringList({copied, countdown}))
                << status->shown_text().toStdString();
        }
        const QRect room = status->contentsRect();
        for (const QString& line : lines)
            EXPECT_LE(status->fontMetrics().horizontalAdvance(line), room.width()) << width;
        EXPECT_LE(lines.size() * status->fontMetrics().lineSpacing(), room.height()) << width;
        if (width == 1300) {
            EXPECT_EQ(footer->height(), footer_height);
        }
    }
}

}  // namespace
}  // namespace kiv::test
