#include "ui/entry/qr_key_reader.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "ui/entry/qr_decoder.h"
#include "vault/totp/totp.h"

namespace kiv::ui {
namespace {

// Whether `text` is an otpauth URI (the scheme in any case).
bool is_otpauth_uri(std::string_view text) {
    constexpr std::string_view scheme = "otpauth://";
    if (text.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return false;
    }
    return true;
}

}  // namespace

QrKeyResult read_qr_key(const QImage& image) {
    std::vector<Secret> texts = decode_qr_codes(image);
    QrKeyResult result;
    if (texts.empty()) return result;
    result.status = QrKeyResult::Status::not_totp;
    for (Secret& text : texts) {
        // Only a time-based key: a bare Base32 text in a QR code is no setup code of a site.
        if (!is_otpauth_uri(text.view())) continue;
        if (!totp::parse(text.view())) continue;
        result.status = QrKeyResult::Status::key;
        result.uri = std::move(text);
        break;
    }
    return result;
}

QString qr_key_message(QrKeyResult::Status status) {
    switch (status) {
        case QrKeyResult::Status::no_qr_code:
            return QStringLiteral(
                "画像にQRコードが見つかりません。\n"
                "QRコード全体が写っている画像を選んでください。");
        case QrKeyResult::Status::not_totp:
            return QStringLiteral("このQRコードは2段階認証の設定用ではありません。");
        case QrKeyResult::Status::key:
            break;
    }
    return {};
}

}  // namespace kiv::ui
