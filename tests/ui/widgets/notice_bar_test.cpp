// The band of notices that stay until closed: one line per notice, in order, each with its own
// close button; hidden while it holds none; every notice announced to screen readers.

#include "ui/widgets/notice_bar.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

#include "ui/unlock/unlock_test_helpers.h"
#include "ui/widgets/accessibility_notice.h"

namespace kiv::ui {
namespace {

// Follows two notices from their arrival to the closing of the last one. The band must show a
// repeated notice once, appear and hide with its content, and be usable again afterwards.
TEST(NoticeBarTest, NoticesStayOneALineUntilClosedAndTheBandGoesWithTheLast) {
    test::ensure_gui_app();
    std::vector<QString> alerts;
    set_accessibility_watcher([&](QAccessibleEvent& e) {
        if (e.type() == QAccessible::Alert) {
            // The name is read while the event is being delivered, so the list holds the text a
            // screen reader would get at that moment.
            QAccessibleInterface* iface = e.accessibleInterface();
            alerts.push_back(iface != nullptr ? iface->text(QAccessible::Name) : QString());
        }
    });
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new NoticeBar(&window);
    layout->addWidget(bar);
    layout->addStretch(1);
    window.resize(500, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(bar->isVisible());

    const QString first = QStringLiteral("1件の項目が両方のパソコンで変更されていました。");
    const QString second = QStringLiteral("回復コードが別のパソコンで変更されました。");
    bar->add(first);
    bar->add(second);
    bar->add(first);  // shown already: once, announced again
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->notices(), (QStringList{first, second}));
    // Three announcements for two rows: the repeated notice adds no line but is still spoken
    // again.
    EXPECT_EQ(alerts, (std::vector<QString>{first, second, first}));
    // The watcher refers to the local `alerts`, so it is taken out before the test can end.
    set_accessibility_watcher({});

    test::flush_events();  // the layout places the rows
    std::vector<QAbstractButton*> closes = bar->close_buttons();
    ASSERT_EQ(closes.size(), 2u);
    for (QAbstractButton* close : closes) {
        EXPECT_TRUE(close->isVisible());
        EXPECT_EQ(close->text(), QStringLiteral("×"));
        EXPECT_EQ(close->accessibleName(), QStringLiteral("お知らせを閉じる"));
    }
    // The buttons share one name, so the description has to say which notice each of them closes.
    EXPECT_EQ(closes[1]->accessibleDescription(), second);
    EXPECT_LT(closes[0]->mapTo(&window, QPoint()).y(), closes[1]->mapTo(&window, QPoint()).y());

    QTest::mouseClick(closes[0], Qt::LeftButton);
    EXPECT_EQ(bar->notices(), QStringList{second});
    EXPECT_TRUE(bar->isVisible());
    // The list is fetched anew because the first row is closed; index 0 is now the button of the
    // second notice.
    QTest::mouseClick(bar->close_buttons().at(0), Qt::LeftButton);
    EXPECT_TRUE(bar->notices().isEmpty());
    EXPECT_FALSE(bar->isVisible());

    bar->add(second);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->notices(), QStringList{second});
}

}  // namespace
}  // namespace kiv::ui
