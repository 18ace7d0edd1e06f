#pragma once

// Finds the QR codes in an image (a screenshot of a setup page, a saved picture of the code) and
// gives their texts. The decoding library is chosen by the build: with zxing-cpp (zxing/), or,
// where the build has none, a stand-in that reads nothing (no_qr_decoder/).

#include <QImage>
#include <vector>

#include "vault/crypto/secret.h"

namespace kiv::ui {

// Whether this build can read QR codes at all.
bool qr_decoding_available();

// The texts of the QR codes in `image`, in the order the decoder found them; none for a null
// image or one without a readable QR code. The texts may hold keys: they are Secrets.
std::vector<Secret> decode_qr_codes(const QImage& image);

}  // namespace kiv::ui
