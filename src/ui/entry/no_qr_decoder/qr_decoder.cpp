// The stand-in for builds without a QR library: it reads nothing, and says so, so that no window
// offers to read a code.

#include "ui/entry/qr_decoder.h"

namespace kiv::ui {

bool qr_decoding_available() {
    return false;
}

std::vector<Secret> decode_qr_codes(const QImage&) {
    return {};
}

}  // namespace kiv::ui
