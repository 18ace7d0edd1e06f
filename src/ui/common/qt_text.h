#pragma once

// Conversions between the core's UTF-8 std::string and Qt's QString, at the widget boundary.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "vault/crypto/secret.h"

namespace kiv::ui {

inline QString qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A typed secret as UTF-8, with the temporary byte copy wiped.
inline Secret to_secret(const QString& text) {
    QByteArray bytes = text.toUtf8();
    Secret secret(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    bytes.fill('\0');
    return secret;
}

// A path as the user sees it: with the system's own separators ("\" on Windows), whichever form
// it was given in.
inline QString qpath(const std::filesystem::path& p) {
    return QDir::toNativeSeparators(QString::fromStdU16String(p.u16string()));
}

// The path named by `text`, in the system's own form: Qt's file dialogs answer with "/" on every
// system, which Windows reads but users do not expect to see or find in the settings file.
inline std::filesystem::path to_path(const QString& text) {
    return std::filesystem::path(text.toStdU16String()).make_preferred();
}

}  // namespace kiv::ui
