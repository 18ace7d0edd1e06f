#pragma once

// Finds the QR codes in an image (a screenshot of a setup page, a saved picture of the code) and
// gives their texts, with zxing-cpp (zxing/).

#include <QImage>
#include <vector>

#include "vault/crypto/secret.h"

namespace kiv::ui {

// The texts of the QR codes in `image`, in the order the decoder found them; none for a null
// image or one without a readable QR code. The texts may hold keys: they are Secrets.
std::vector<Secret> decode_qr_codes(const QImage& image);

}  // namespace kiv::ui
