/*
 * Puts up a button whose menu takes a picture from a file or from the clipboard, and passes the
 * key found in its QR code to a callback. Both ways load an image, reject a null one with their
 * own message and meet in _read, which calls on_key_ or explains the failure through _tell. No
 * image or key is kept in the widget between two readings.
 */
#include "ui/entry/qr_key_button.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QStringList>
#include <optional>

#include "ui/entry/qr_decoder.h"
#include "ui/entry/qr_key_reader.h"
#include "ui/style/dialogs.h"
#include "ui/style/fonts.h"
#include "ui/style/qt_text.h"

namespace kiv::ui {
namespace {

const QString QR_TITLE = QStringLiteral("QRコードの読み取り");

// "*.png *.bmp ...": the image files this build's Qt can read.
QString readable_image_patterns() {
    // Asks Qt at run time, because the formats depend on the image plugins present; "png" becomes
    // "*.png".
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    }
    return patterns.join(QLatin1Char(' '));
}

}  // namespace

bool QrKeyButton::qr_reading_offered() {
    return qr_decoding_available();
}

QrKeyButton::QrKeyButton(QWidget* parent, KeyCallback on_key)
    : QWidget(parent), on_key_(std::move(on_key)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    menu_ = new QMenu(this);
    menu_->setFont(ui::font(FONT_B));
    file_action_ =
        menu_->addAction(QStringLiteral("画像ファイルを開く…"), this, &QrKeyButton::read_from_file);
    clipboard_action_ = menu_->addAction(QStringLiteral("クリップボードの画像"), this,
                                         &QrKeyButton::read_from_clipboard);
    // The lambda looks at button_ only on a click, when the assignment is long done. The menu
    // opens at the button's lower left corner.
    button_ = make_btn(
        this, QStringLiteral("QRコードを読み取る…"),
        [this] { menu_->popup(button_->mapToGlobal(QPoint(0, button_->height()))); },
        ButtonStyle{.bg = ACCENT2, .fg = BTN_FG, .width = 16});
    button_->setAccessibleName(button_->text());
    row->addWidget(button_);
    row->addStretch(1);
    // Hiding it explicitly keeps the widget hidden when its parent is shown.
    setVisible(qr_reading_offered());
}

void QrKeyButton::read_from_file() {
    FileDialogRequest request;
    request.title = QStringLiteral("QRコードの画像を開く");
    request.types = {FileType{QStringLiteral("画像ファイル"), readable_image_patterns()},
                     FileType{QStringLiteral("すべてのファイル"), QStringLiteral("*.*")}};
    const std::optional<QString> answer = dialogs().open_file(window(), request);
    // A dismissed dialog is no error and ends without a message.
    if (!answer || answer->isEmpty()) return;
    QImageReader reader(*answer);
    // Off by default in Qt; turns a photo upright according to the orientation stored in its
    // metadata.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        _tell(QStringLiteral("この画像ファイルを読み込めません:\n%1").arg(qpath(to_path(*answer))));
        return;
    }
    _read(image);
}

void QrKeyButton::read_from_clipboard() {
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) {
        _tell(
            QStringLiteral("クリップボードに画像がありません。\n"
                           "QRコードが写った画面のスクリーンショットを撮ってから選んでください。"));
        return;
    }
    _read(image);
}

// Only the status `key` leads to the callback; any other is turned into its message by
// qr_key_message.
void QrKeyButton::_read(const QImage& image) {
    QrKeyResult result = read_qr_key(image);
    if (result.status != QrKeyResult::Status::key) {
        _tell(qr_key_message(result.status));
        return;
    }
    if (on_key_) on_key_(qs(result.uri.view()));
}

void QrKeyButton::_tell(const QString& text) {
    dialogs().warning(window(), QR_TITLE, text);
}

}  // namespace kiv::ui
