// Reads the Windows clipboard as any other program does (OpenClipboard, GetClipboardData) and
// prints its text and the marks that keep a secret out of the clipboard history, the cloud
// clipboard and clipboard monitors, one line each:
//
//   text: <the text>
//   ExcludeClipboardContentFromMonitorProcessing: <the format's bytes in hex, or "absent">
//   ...
//
// No Qt: what it sees is what Windows holds, not what the copying program meant to offer.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool open_clipboard() {
    // Another process may hold it for a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::OpenClipboard(nullptr)) return true;
        ::Sleep(100);
    }
    return false;
}

std::string hex_of(UINT format) {
    const HANDLE data = ::GetClipboardData(format);
    if (!data) return "absent";
    const auto* bytes = static_cast<const unsigned char*>(::GlobalLock(data));
    if (!bytes) return "unreadable";
    std::string out;
    const SIZE_T size = ::GlobalSize(data);
    for (SIZE_T i = 0; i < size; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += pair;
    }
    ::GlobalUnlock(data);
    return out;
}

std::string text() {
    const HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    if (!data) return "(none)";
    const auto* wide = static_cast<const wchar_t*>(::GlobalLock(data));
    if (!wide) return "(unreadable)";
    std::string out;
    for (const wchar_t* c = wide; *c; ++c)
        out += *c < 0x80 ? static_cast<char>(*c) : '?';
    ::GlobalUnlock(data);
    return out;
}

}  // namespace

int main() {
    if (!open_clipboard()) {
        std::fprintf(stderr, "the clipboard cannot be opened\n");
        return 1;
    }
    std::printf("text: %s\n", text().c_str());
    for (const wchar_t* name : {L"ExcludeClipboardContentFromMonitorProcessing",
                                L"CanIncludeInClipboardHistory", L"CanUploadToCloudClipboard"}) {
        const UINT format = ::RegisterClipboardFormatW(name);
        std::printf("%ls: %s\n", name, format ? hex_of(format).c_str() : "unregistered");
    }
    ::CloseClipboard();
    return 0;
}
