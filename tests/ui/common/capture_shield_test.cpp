#include "ui/common/capture_shield.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <memory>

#include "ui/support/recording_capture_guard.h"
#include "ui/unlock/unlock_test_helpers.h"

namespace kiv::ui {
namespace {

class CaptureShieldTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_gui_app(); }
    void TearDown() override {
        delete shield.data();
        test::flush_events();
    }
    void install(bool hidden) {
        shield =
            new CaptureShield(*qApp, std::make_unique<test::RecordingCaptureGuard>(log), hidden);
    }

    std::shared_ptr<test::CaptureGuardLog> log = std::make_shared<test::CaptureGuardLog>();
    QPointer<CaptureShield> shield;
};

TEST_F(CaptureShieldTest, EveryShownTopLevelWindowIsHiddenIncludingDialogsAndMessageBoxes) {
    install(true);
    EXPECT_EQ(CaptureShield::of_application(), shield.data());
    QWidget window;
    auto* inner = new QWidget(&window);
    window.show();
    auto* dialog = new QDialog(&window);
    dialog->show();
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("エラー"),
                                QStringLiteral("保存できませんでした"), QMessageBox::Ok, &window);
    box->show();
    auto* files = new QFileDialog(&window);
    files->setOption(QFileDialog::DontUseNativeDialog);
    files->show();
    auto* menu = new QMenu(&window);
    menu->addAction(QStringLiteral("コピー"));
    menu->popup(QPoint(10, 10));

    for (const QWidget* w :
         std::initializer_list<const QWidget*>{&window, dialog, box, files, menu})
        EXPECT_EQ(log->last_for(w), true) << w->metaObject()->className();
    EXPECT_EQ(log->last_for(inner), std::nullopt);  // not a window of its own
}

TEST_F(CaptureShieldTest, TurningHidingOffShowsEveryOpenWindowToCapturesAndLeavesNewOnesAlone) {
    install(true);
    QWidget window;
    window.show();
    auto* dialog = new QDialog(&window);
    dialog->show();
    shield->set_hidden(false);
    EXPECT_FALSE(shield->hidden());
    EXPECT_EQ(log->last_for(&window), false);
    EXPECT_EQ(log->last_for(dialog), false);

    log->calls.clear();
    QWidget later;
    later.show();
    auto* later_dialog = new QDialog(&window);
    later_dialog->show();
    EXPECT_TRUE(log->calls.empty());

    shield->set_hidden(true);  // and back on: the open windows at once
    EXPECT_EQ(log->last_for(&window), true);
    EXPECT_EQ(log->last_for(dialog), true);
    EXPECT_EQ(log->last_for(&later), true);
    EXPECT_EQ(log->last_for(later_dialog), true);
}

TEST_F(CaptureShieldTest, StartingWithHidingOffAsksNothing) {
    install(false);
    QWidget window;
    window.show();
    EXPECT_TRUE(log->calls.empty());
}

TEST_F(CaptureShieldTest, WhereTheSystemCannotHideTheGuardIsNeverAsked) {
    log->can_hide = false;
    install(true);
    EXPECT_FALSE(shield->can_hide());
    QWidget window;
    window.show();
    shield->set_hidden(false);
    shield->set_hidden(true);
    EXPECT_TRUE(log->calls.empty());
}

}  // namespace
}  // namespace kiv::ui
