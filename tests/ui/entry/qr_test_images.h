#pragma once

// QR code images for the tests of the QR key reader: small PNGs made once with zxing-cpp's writer
// (tests/ui/qr/, 4 px per module with the quiet zone), and the pictures built from them.

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <vector>

namespace kiv::test {

// The texts the fixtures hold.
inline const char* const TOTP_URI =
    "otpauth://totp/Example%20Shop:alice@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Example%20Shop";
inline const char* const HOTP_URI =
    "otpauth://hotp/Example:alice@example.com?secret=JBSWY3DPEHPK3PXP&counter=1";
inline const char* const WEB_ADDRESS = "https://example.com";

// "totp_key.png" (TOTP_URI), "hotp_key.png" (HOTP_URI), "web_address.png" (WEB_ADDRESS).
inline QString qr_fixture_path(const char* name) {
    return QStringLiteral(KIV_TESTS_DIR "/ui/qr/") + QString::fromLatin1(name);
}
inline QImage qr_fixture(const char* name) {
    QImage image(qr_fixture_path(name));
    EXPECT_FALSE(image.isNull()) << name;
    return image;
}

// A screenshot of a setup page: grey page, a heading and some text, and the given codes side by
// side, enlarged 1.5 times with smoothing (as a high-DPI screen shows them).
inline QImage setup_page_screenshot(const std::vector<QImage>& codes) {
    QImage page(1000, 640, QImage::Format_RGB32);
    page.fill(QColor(0xf3, 0xf4, 0xf6));
    QPainter painter(&page);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::black);
    QFont heading;
    heading.setPixelSize(28);
    painter.setFont(heading);
    painter.drawText(40, 60, QStringLiteral("Set up two-step verification"));
    QFont body;
    body.setPixelSize(16);
    painter.setFont(body);
    painter.drawText(40, 100, QStringLiteral("Scan this code with your authenticator app."));
    painter.fillRect(40, 560, 200, 40, QColor(0x0f, 0x7c, 0x91));
    int x = 40;
    for (const QImage& code : codes) {
        const QImage big = code.scaled(code.width() * 3 / 2, code.height() * 3 / 2,
                                       Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(x, 140, big);
        x += big.width() + 60;
    }
    return page;
}

// `code` with its light modules transparent, their colour channels black: what a PNG drawn on a
// transparent background holds.
inline QImage on_transparent(const QImage& code) {
    QImage out = code.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            if (qGray(out.pixel(x, y)) > 128) out.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    return out;
}

}  // namespace kiv::test
