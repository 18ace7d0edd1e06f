#pragma once

// "QRコードを読み取る…": reads a two-step verification key from a QR code image, either an image
// file (the dialog seam's open_file) or the image on the clipboard (a screenshot of a site's
// setup page). A key goes to `on_key` as the code's otpauth URI; an image without one gets a
// message box saying why. Builds without a QR decoder show no button (qr_reading_offered()).

#include <QAction>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/style/flat_button.h"

namespace kiv::ui {

class QrKeyButton : public QWidget {
    Q_OBJECT
public:
    using KeyCallback = std::function<void(const QString& uri)>;
    QrKeyButton(QWidget* parent, KeyCallback on_key);

    // Whether this build offers reading a key from a QR code; without, the widget stays hidden.
    static bool qr_reading_offered();

    FlatButton* button() const { return button_; }
    // The choice the button opens: "画像ファイルを開く…" and "クリップボードの画像".
    QMenu* menu() const { return menu_; }
    QAction* file_action() const { return file_action_; }
    QAction* clipboard_action() const { return clipboard_action_; }

    // The two ways in, as the choice's entries run them.
    void read_from_file();
    void read_from_clipboard();

private:
    void _read(const QImage& image);
    void _tell(const QString& text);

    KeyCallback on_key_;
    FlatButton* button_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* file_action_ = nullptr;
    QAction* clipboard_action_ = nullptr;
};

}  // namespace kiv::ui
