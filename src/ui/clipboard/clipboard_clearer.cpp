#include "ui/clipboard/clipboard_clearer.h"

#include <QCoreApplication>

#include "ui/clipboard/secret_clipboard.h"

namespace kiv::ui {

ClipboardClearer* ClipboardClearer::schedule(const QString& text, int delay_ms) {
    return new ClipboardClearer(text, delay_ms);
}

ClipboardClearer::ClipboardClearer(const QString& text, int delay_ms)
    : QObject(QCoreApplication::instance()), text_(text) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ClipboardClearer::_clear_now);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (timer_.isActive()) _clear_now();
    });
    timer_.start(delay_ms);
}

ClipboardClearer::~ClipboardClearer() {
    text_.fill(QChar(u'\0'));
}

void ClipboardClearer::cancel() {
    timer_.stop();
    deleteLater();
}

void ClipboardClearer::_clear_now() {
    timer_.stop();
    if (!text_.isEmpty()) clear_clipboard_if_holds(text_);
    deleteLater();
}

}  // namespace kiv::ui
