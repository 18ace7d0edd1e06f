// On Windows a copied secret carries the clipboard formats that keep it out of the clipboard
// history, the cloud clipboard and clipboard monitors, each a DWORD of 0 where a value counts.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "ui/clipboard/secret_clipboard.h"
#include "ui/unlock/unlock_test_helpers.h"

namespace kiv::ui {
namespace {

QString windows_format(const char* name) {
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(name));
}

TEST(SecretMarksTest, ASecretIsKeptOutOfClipboardHistoryAndCloud) {
    test::ensure_gui_app();
    put_secret_on_clipboard(QStringLiteral("s3cret"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("s3cret"));
    for (const char* name : {"ExcludeClipboardContentFromMonitorProcessing",
                             "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard"}) {
        ASSERT_TRUE(data->hasFormat(windows_format(name))) << name;
        EXPECT_EQ(data->data(windows_format(name)), QByteArray(4, '\0')) << name;
    }
}

}  // namespace
}  // namespace kiv::ui
