#pragma once

// What the interface does differently per platform, chosen at build time (linux/ or windows/):
// the faces that stand in for the interface's font families where they are missing, and the
// clipboard formats that keep a copied secret out of clipboard histories.

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace kiv::ui {

// The families tried, in order, when `family` (UI_FAMILY or MONO_FAMILY) is not installed.
QStringList font_substitutes(const char* family);

// A clipboard format, given as a MIME type, and its content.
struct ClipboardMark {
    QString format;
    QByteArray data;
};

// The formats offered beside a copied secret.
std::vector<ClipboardMark> secret_clipboard_marks();

// Makes the system clipboard carry secret_clipboard_marks() as the formats other programs read
// (once; nothing to do where Qt's own mapping serves). Called before a secret is copied.
void prepare_secret_clipboard();

}  // namespace kiv::ui
