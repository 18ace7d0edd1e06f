// On Linux a copied secret carries the password manager hint that Klipper and the clipboard
// managers following it honour: "x-kde-passwordManagerHint" = "secret".

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "ui/clipboard/secret_clipboard.h"
#include "ui/unlock/unlock_test_helpers.h"

namespace kiv::ui {
namespace {

TEST(SecretMarksTest, ASecretCarriesThePasswordManagerHint) {
    test::ensure_gui_app();
    put_secret_on_clipboard(QStringLiteral("s3cret"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
}

}  // namespace
}  // namespace kiv::ui
