// The key a QR code image gives: the otpauth://totp URI of a setup code, found in a plain code, a
// screenshot or a code on a transparent background; no key, and why, for other images.

#include "ui/entry/qr_key_reader.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <string>

#include "ui/entry/qr_decoder.h"
#include "ui/entry/qr_test_images.h"
#include "ui/unlock/unlock_test_helpers.h"

namespace kiv::test {
namespace {

using Status = ui::QrKeyResult::Status;

class QrKeyReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ensure_gui_app(); }
};

// A page with text and shapes but no code.
QImage page_without_code() {
    QImage page(800, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font;
    font.setPixelSize(20);
    painter.setFont(font);
    painter.drawText(40, 60, QStringLiteral("2段階認証の設定"));
    painter.fillRect(40, 120, 150, 150, Qt::black);
    painter.fillRect(300, 120, 60, 60, QColor(0x0f, 0x7c, 0x91));
    return page;
}

TEST_F(QrKeyReaderTest, ImagesGiveTheKeyOfTheirSetupCodeOrSayWhyNot) {
    struct Case {
        const char* name;
        std::function<QImage()> image;
        Status status;
        std::string uri;  // the key, for Status::key
    };
    const Case cases[] = {
        {"the code alone", [] { return qr_fixture("totp_key.png"); }, Status::key, TOTP_URI},
        {"a screenshot of the setup page",
         [] { return setup_page_screenshot({qr_fixture("totp_key.png")}); }, Status::key, TOTP_URI},
        {"a code on a transparent background",
         [] { return on_transparent(qr_fixture("totp_key.png")); }, Status::key, TOTP_URI},
        {"a web address beside the setup code",
         [] {
             return setup_page_screenshot(
                 {qr_fixture("web_address.png"), qr_fixture("totp_key.png")});
         },
         Status::key, TOTP_URI},
        {"a web address", [] { return qr_fixture("web_address.png"); }, Status::not_totp, ""},
        {"a counter-based key", [] { return qr_fixture("hotp_key.png"); }, Status::not_totp, ""},
        {"a page without a code", page_without_code, Status::no_qr_code, ""},
        {"no image", [] { return QImage(); }, Status::no_qr_code, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ui::QrKeyResult result = ui::read_qr_key(c.image());
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(std::string(result.uri.view()), c.uri);
    }
}

}  // namespace
}  // namespace kiv::test
