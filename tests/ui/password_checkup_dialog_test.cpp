// The password check-up behind the settings menu's last item: the groups with their counts, rows
// that show title and user but never a password, and a double click that opens the entry dialog,
// after whose save the check-up runs again.

#include "ui/settings/password_checkup_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "ui/entry/entry_dialog.h"
#include "ui/entry/field_set_form.h"
#include "ui/main_window_test_helpers.h"
#include "vault/clock.h"

namespace kiv::test {
namespace {

template <typename T>
T* visible() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t != nullptr && t->isVisible()) return t;
    }
    return nullptr;
}

std::vector<QString> group_texts(const QTreeWidget* tree) {
    std::vector<QString> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out.push_back(tree->topLevelItem(i)->text(0));
    return out;
}

// Every text of every row, for the check that no password shows.
QString all_text(const QTreeWidget* tree) {
    QString out;
    QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree));
    for (; *it; ++it) {
        for (int c = 0; c < tree->columnCount(); ++c)
            out += (*it)->text(c) + QLatin1Char('|');
    }
    return out;
}

Json card_with_expiry(const std::string& site, const std::string& expiry) {
    Json e = card_entry("4111111111111111", "TARO");
    e["site"] = site;
    e["expiry_mm_yy"] = expiry;
    e["updated"] = "2026-06-01 10:00";
    return e;
}

class PasswordCheckupTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // 15 June 2026, midday UTC.
        Clock::set_source([] { return Clock::TimePoint(std::chrono::seconds(1781524800)); });
    }
    void TearDown() override {
        Clock::set_source({});
        MainWindowFixture::TearDown();
    }
};

TEST_F(PasswordCheckupTest, GroupsWithCountsAndNoPasswordShown) {
    load_lists(
        store(),
        Json::array({standard_entry("web", "shop.example", "taro", "Shared-Pass-2026!", "",
                                    "2026-06-01 10:00"),
                     standard_entry("web", "mail.example", "hanako", "Shared-Pass-2026!", "",
                                    "2026-06-01 10:00"),
                     standard_entry("web", "weak.example", "jiro", "abc", "", "2026-06-01 10:00"),
                     standard_entry("web", "old.example", "saburo", "Fine-Password-77", "",
                                    "2024-01-01 10:00"),
                     card_with_expiry("VISA 1111", "01/26"), card_with_expiry("JCB 2222", "いつか"),
                     card_with_expiry("AMEX 3333", "12/30")}));
    ui::MainWindow& w = open_window(true);
    w._open_settings_menu();
    flush_events();
    // The menu's last item.
    auto* menu = visible<QDialog>();
    ASSERT_NE(menu, nullptr);
    const auto buttons = menu->findChildren<QPushButton*>();
    auto item = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) {
        return b->text() == QStringLiteral("🩺 パスワードの点検");
    });
    ASSERT_NE(item, buttons.end());
    QTest::mouseClick(*item, Qt::LeftButton);
    flush_events();
    auto* d = visible<ui::PasswordCheckupDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("パスワードの点検"));
    // The list has the focus, but no row looks picked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    ASSERT_TRUE(d->tree()->hasFocus());
    EXPECT_FALSE(d->tree()->currentIndex().isValid());
    EXPECT_TRUE(d->tree()->selectedItems().isEmpty());
    EXPECT_EQ(group_texts(d->tree()),
              (std::vector<QString>{QStringLiteral("使い回し（2件）"),
                                    QStringLiteral("弱い（1件）"), QStringLiteral("古い（1件）"),
                                    QStringLiteral("カードの有効期限（2件）")}));
    const QTreeWidgetItem* shared = d->tree()->topLevelItem(0)->child(0);
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->childCount(), 2);
    EXPECT_EQ(shared->child(0)->text(0), QStringLiteral("shop.example"));
    EXPECT_EQ(shared->child(0)->text(1), QStringLiteral("taro"));
    EXPECT_EQ(shared->child(1)->text(0), QStringLiteral("mail.example"));
    const QTreeWidgetItem* cards = d->tree()->topLevelItem(3);
    EXPECT_EQ(cards->child(0)->text(0), QStringLiteral("VISA 1111"));
    EXPECT_EQ(cards->child(0)->text(2), QStringLiteral("期限切れ"));
    EXPECT_EQ(cards->child(1)->text(0), QStringLiteral("JCB 2222"));
    EXPECT_EQ(cards->child(1)->text(2), QStringLiteral("有効期限を読み取れません"));
    const QString shown = all_text(d->tree());
    for (const char* secret : {"Shared-Pass-2026!", "abc", "Fine-Password-77", "4111"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(secret))) << secret;
    d->close();
}

TEST_F(PasswordCheckupTest, DoubleClickOpensTheEntryAndASaveRunsTheCheckUpAgain) {
    load_lists(
        store(),
        Json::array(
            {standard_entry("web", "a.example", "u1", "Good-Password-2026", "", "2026-06-01 10:00"),
             standard_entry("web", "weak.example", "jiro", "abc", "", "2026-06-01 10:00")}));
    ui::MainWindow& w = open_window(true);
    auto* d = new ui::PasswordCheckupDialog(&w);
    flush_events();
    ASSERT_EQ(d->tree()->topLevelItem(1)->text(0), QStringLiteral("弱い（1件）"));
    // A group row opens nothing.
    d->_open_entry(d->tree()->topLevelItem(1));
    flush_events();
    EXPECT_EQ(visible<ui::EntryDialog>(), nullptr);

    QTreeWidgetItem* row = d->tree()->topLevelItem(1)->child(0);
    const QRect rect = d->tree()->visualItemRect(row);
    // A double click as the system delivers it: a click, then the second press.
    QTest::mouseClick(d->tree()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(d->tree()->viewport(), Qt::LeftButton, {}, rect.center());
    flush_events();
    auto* e = visible<ui::EntryDialog>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->field_form()->field("site")->text(), QStringLiteral("weak.example"));
    e->field_form()->secret_field()->setText(QStringLiteral("Much-Better-Password-9"));
    QTest::mouseClick(e->save_button(), Qt::LeftButton);
    flush_events();
    EXPECT_EQ(d->tree()->topLevelItem(1)->text(0), QStringLiteral("弱い（0件）"));
    EXPECT_EQ(store().entries()[1].text("password"), "Much-Better-Password-9");
    d->close();
}

}  // namespace
}  // namespace kiv::test
