#pragma once

// The two-step key of a login in the entry dialog: the masked field "2段階認証コード（任意）"
// with "👁" and "コピー" (which copies the current code, never the key), and under it, while
// the field holds a key that can be read, the current code in FONT_MONO ("123 456") and the seconds
// it has left, looked at again as each second of the clock begins. Where the build reads QR codes
// the row ends with "QRコードを読み取る…", which puts the key of a setup code's image into the
// field and tells the issuer and account the code names.
//
// The read key lives in a Secret and goes as soon as the text changes, the field is emptied or
// the row goes.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "ui/entry/secret_field_row.h"
#include "ui/entry/totp_code_line.h"
#include "vault/totp/totp.h"

namespace kiv::ui {

class QrKeyMenu;

class TotpKeyRow : public QWidget {
    Q_OBJECT
public:
    TotpKeyRow(const QString& label, QWidget* parent);
    ~TotpKeyRow() override;

    // The field with its buttons; a caller adds its own buttons with row()->add_button().
    SecretFieldRow* row() const { return row_; }
    QLineEdit* field() const { return row_->field(); }
    QPushButton* show_button() const { return row_->show_button(); }
    QPushButton* copy_button() const { return row_->copy_button(); }
    // "QRコードを読み取る…" and its choice.
    QrKeyMenu* qr_menu() const { return qr_menu_; }

    // Puts a key (Base32 or an otpauth URI, as read from a QR code or pasted) into the field, in
    // place of what it held; the code line follows.
    void set_key_text(const QString& text);

    // True while the field holds a key that can be read.
    bool has_key() const { return key_.has_value(); }
    // The current code as its digits, empty without a key.
    QString current_code() const;

    // The code line: the grouped code, the seconds left ("あと12秒"); both empty without a key.
    QLabel* code_label() const { return code_line_->code_label(); }
    QLabel* seconds_label() const { return code_line_->seconds_label(); }
    // The line of both, which screen readers read as one (totp_code_line.h).
    TotpCodeLine* code_line() const { return code_line_; }
    const QTimer& refresh_timer() const { return *timer_; }
    // Shows the code and the seconds for the present time and sets the timer for the next look:
    // when the clock begins its next second (timer_durations().totp_refresh_ms at the latest).
    void refresh();

signals:
    // "コピー" with a key in the field.
    void copy_code_requested();
    // A QR code's key was put into the field: the issuer and account its code names (either may
    // be empty).
    void qr_key_read(const QString& issuer, const QString& account);

private:
    void read_key();

    SecretFieldRow* row_;
    TotpCodeLine* code_line_;
    QTimer* timer_;
    QrKeyMenu* qr_menu_ = nullptr;
    std::optional<totp::Parameters> key_;
};

}  // namespace kiv::ui
