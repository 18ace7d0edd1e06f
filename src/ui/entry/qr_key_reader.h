#pragma once

// The two-step verification key a QR code image holds: the text of its otpauth://totp code, or
// why the image gives none.

#include <QImage>
#include <QString>

#include "vault/crypto/secret.h"

namespace kiv::ui {

struct QrKeyResult {
    enum class Status {
        key,         // `uri` holds the code's otpauth://totp URI as the code gives it
        no_qr_code,  // the image shows no readable QR code
        not_totp,    // QR codes, but none of them sets up two-step verification
    };
    Status status = Status::no_qr_code;
    Secret uri;
};

// Reads the QR codes of `image`; with several, the first one that holds a key counts.
QrKeyResult read_qr_key(const QImage& image);

// What the user is told when an image gives no key (`status` other than key).
QString qr_key_message(QrKeyResult::Status status);

}  // namespace kiv::ui
