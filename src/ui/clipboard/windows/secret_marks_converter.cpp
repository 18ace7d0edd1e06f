// The secret marks on the real Windows clipboard. Qt 6.4's own fall-back converter offers a
// "application/x-qt-windows-mime;value=..." type under a clipboard format named after the whole
// type, so clipboard histories never saw the formats they look for. This converter, registered
// with the Windows platform once, offers each mark under the clipboard format its value names,
// with the mark's bytes in global memory.

// clang-format off
// Qt's converter interface speaks OLE's types: objidl.h first.
#include <windows.h>
#include <objidl.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qwindowsmime_p.h>
// clang-format on

#include <QGuiApplication>
#include <QMimeData>
#include <cstring>
#include <vector>

#include "ui/style/platform_style.h"

namespace kiv::ui {
namespace {

using QNativeInterface::Private::QWindowsApplication;

class SecretMarksConverter : public QNativeInterface::Private::QWindowsMime {
public:
    SecretMarksConverter() {
        for (const ClipboardMark& mark : secret_clipboard_marks()) {
            const QString name = clipboard_format_name(mark.format);
            const UINT format = ::RegisterClipboardFormatW(reinterpret_cast<LPCWSTR>(name.utf16()));
            if (format != 0) formats_.push_back({format, mark.format});
        }
    }

    bool canConvertFromMime(const FORMATETC& formatetc, const QMimeData* mimeData) const override {
        const QString* type = type_of(formatetc.cfFormat);
        return type && (formatetc.tymed & TYMED_HGLOBAL) && mimeData->hasFormat(*type);
    }

    bool convertFromMime(const FORMATETC& formatetc, const QMimeData* mimeData,
                         STGMEDIUM* medium) const override {
        if (!canConvertFromMime(formatetc, mimeData)) return false;
        const QByteArray bytes = mimeData->data(*type_of(formatetc.cfFormat));
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(bytes.size()));
        if (!memory) return false;
        void* target = ::GlobalLock(memory);
        if (!target) {
            ::GlobalFree(memory);
            return false;
        }
        std::memcpy(target, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        ::GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return true;
    }

    QList<FORMATETC> formatsForMime(const QString& mimeType, const QMimeData*) const override {
        for (const Format& f : formats_) {
            if (f.type == mimeType) {
                return {FORMATETC{static_cast<CLIPFORMAT>(f.format), nullptr, DVASPECT_CONTENT, -1,
                                  TYMED_HGLOBAL}};
            }
        }
        return {};
    }

    // The marks are only ever offered, never read back.
    bool canConvertToMime(const QString&, IDataObject*) const override { return false; }
    QVariant convertToMime(const QString&, IDataObject*, QMetaType) const override { return {}; }
    QString mimeForFormat(const FORMATETC&) const override { return {}; }

private:
    struct Format {
        UINT format;
        QString type;
    };

    // "application/x-qt-windows-mime;value="Name"" -> "Name".
    static QString clipboard_format_name(const QString& type) {
        const qsizetype start = type.indexOf(u'"') + 1;
        const qsizetype end = type.lastIndexOf(u'"');
        return start > 0 && end > start ? type.mid(start, end - start) : type;
    }

    const QString* type_of(CLIPFORMAT format) const {
        for (const Format& f : formats_) {
            if (f.format == format) return &f.type;
        }
        return nullptr;
    }

    std::vector<Format> formats_;
};

}  // namespace

void prepare_secret_clipboard() {
    static bool registered = false;
    if (registered) return;
    auto* windows = qGuiApp ? qGuiApp->nativeInterface<QWindowsApplication>() : nullptr;
    if (!windows) return;  // another platform (offscreen): Qt's own object carries the marks
    // Lives as long as the program: the platform keeps the pointer.
    windows->registerMime(new SecretMarksConverter);
    registered = true;
}

}  // namespace kiv::ui
