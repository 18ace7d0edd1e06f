// QR decoding with zxing-cpp over the image's grey levels (built with ZX_USE_UTF8: the texts
// come as UTF-8).

#include "ui/entry/qr_decoder.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <openssl/crypto.h>

#include <QPainter>

namespace kiv::ui {
namespace {

// The image as grey levels on white: a code drawn on a transparent background (as many setup
// pages and saved pictures have it) keeps its light modules light instead of turning black.
QImage grey_on_white(const QImage& image) {
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace

std::vector<Secret> decode_qr_codes(const QImage& image) {
    std::vector<Secret> texts;
    if (image.isNull()) return texts;
    const QImage grey = grey_on_white(image);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true).setTryRotate(true);
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid()) continue;
        std::string text = result.text();
        texts.emplace_back(text);
        OPENSSL_cleanse(text.data(), text.size());
    }
    return texts;
}

}  // namespace kiv::ui
