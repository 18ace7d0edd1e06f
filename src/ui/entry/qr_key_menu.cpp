/*
 * Gives an existing button a menu that reads a two-step key from a picture in a file or on the
 * clipboard. Both entries load an image and pass it to _read, which hands the key's URI to on_key_
 * or reports the reason through _tell. The object belongs to the button and is destroyed with it,
 * which can happen while the file dialog is open; hence the guarded pointers.
 */
#include "ui/entry/qr_key_menu.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QStringList>
#include <optional>

#include "ui/common/dialogs.h"
#include "ui/common/qt_text.h"
#include "ui/entry/qr_decoder.h"
#include "ui/entry/qr_key_reader.h"
#include "ui/style/fonts.h"

namespace kiv::ui {
namespace {

const QString QR_TITLE = QStringLiteral("QRコードの読み取り");

// "*.png *.bmp ...": the image files this build's Qt can read.
QString readable_image_patterns() {
    // Built from what Qt reports at run time, since the formats depend on the image plugins
    // present.
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    }
    return patterns.join(QLatin1Char(' '));
}

}  // namespace

// The constructor does not set the button's text, so the code that makes the button can take it
// from here.
QString QrKeyMenu::button_text() {
    return QStringLiteral("QRコードを読み取る…");
}

// This object and the menu are both children of the button, so the caller need not delete them.
QrKeyMenu::QrKeyMenu(QPushButton* button, KeyCallback on_key)
    : QObject(button), button_(button), on_key_(std::move(on_key)) {
    menu_ = new QMenu(button);
    menu_->setFont(ui::font(FONT_B));
    file_action_ =
        menu_->addAction(QStringLiteral("画像ファイルを開く…"), this, &QrKeyMenu::read_from_file);
    clipboard_action_ = menu_->addAction(QStringLiteral("クリップボードの画像"), this,
                                         &QrKeyMenu::read_from_clipboard);
    connect(button, &QPushButton::clicked, this,
            [this] { menu_->popup(button_->mapToGlobal(QPoint(0, button_->height()))); });
}

void QrKeyMenu::read_from_file() {
    FileDialogRequest request;
    request.title = QStringLiteral("QRコードの画像を開く");
    request.types = {FileType{QStringLiteral("画像ファイル"), readable_image_patterns()},
                     FileType{QStringLiteral("すべてのファイル"), QStringLiteral("*.*")}};
    // The dialog waits for the user: the window (and this menu with it) may be gone after it,
    // closed by the automatic lock.
    const QPointer<QrKeyMenu> alive(this);
    const std::optional<QString> answer = dialogs().open_file(button_->window(), request);
    // `alive` has to be tested first: button_ is a member of this object and must not be read once
    // the object is gone.
    if (alive.isNull() || button_.isNull() || !answer || answer->isEmpty()) return;
    QImageReader reader(*answer);
    // Off by default in Qt; applies the orientation stored in a photo's metadata.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        _tell(QStringLiteral("この画像ファイルを読み込めません:\n%1").arg(qpath(to_path(*answer))));
        return;
    }
    _read(image);
}

void QrKeyMenu::read_from_clipboard() {
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) {
        _tell(
            QStringLiteral("クリップボードに画像がありません。\n"
                           "QRコードが写った画面のスクリーンショットを撮ってから選んでください。"));
        return;
    }
    _read(image);
}

// Anything but the status `key` ends in a message, and on_key_ is not called.
void QrKeyMenu::_read(const QImage& image) {
    QrKeyResult result = read_qr_key(image);
    if (result.status != QrKeyResult::Status::key) {
        _tell(qr_key_message(result.status));
        return;
    }
    if (on_key_) on_key_(qs(result.uri.view()));
}

void QrKeyMenu::_tell(const QString& text) {
    // Without the button there is no window to show the message over, so it is dropped.
    if (button_.isNull()) return;
    dialogs().warning(button_->window(), QR_TITLE, text);
}

}  // namespace kiv::ui
