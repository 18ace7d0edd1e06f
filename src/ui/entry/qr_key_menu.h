#pragma once

// "QRコードを読み取る…": the choice a button opens to read a two-step verification key from a QR
// code image, either an image file (the dialog seam's open_file) or the image on the clipboard (a
// screenshot of a site's setup page). A key goes to `on_key` as the code's otpauth URI; an image
// without one gets a message box saying why.

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <functional>

namespace kiv::ui {

class QrKeyMenu : public QObject {
    Q_OBJECT
public:
    using KeyCallback = std::function<void(const QString& uri)>;
    // Opens the choice under `button` when it is clicked; owned by the button.
    QrKeyMenu(QPushButton* button, KeyCallback on_key);

    // The button's text and accessible name.
    static QString button_text();

    QPushButton* button() const { return button_; }
    // The choice: "画像ファイルを開く…" and "クリップボードの画像".
    QMenu* menu() const { return menu_; }
    QAction* file_action() const { return file_action_; }
    QAction* clipboard_action() const { return clipboard_action_; }

    // The two ways in, as the choice's entries run them.
    void read_from_file();
    void read_from_clipboard();

private:
    void _read(const QImage& image);
    void _tell(const QString& text);

    QPointer<QPushButton> button_;
    KeyCallback on_key_;
    QMenu* menu_ = nullptr;
    QAction* file_action_ = nullptr;
    QAction* clipboard_action_ = nullptr;
};

}  // namespace kiv::ui
