#include "quick_unlock/windows/pin_blob_file.h"

#include <windows.h>

#include <string>
#include <vector>

#include "vault/files/windows/file_replace.h"
#include "vault/files/windows/owner_only_security.h"

namespace kiv::quick_unlock::windows {
namespace {

// A PIN blob holds one password; anything far larger is not ours.
constexpr LONGLONG MAX_PIN_FILE_BYTES = 1 << 20;

struct FileHandle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~FileHandle() {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

[[noreturn]] void fail_write(const std::filesystem::path& path, DWORD err) {
    throw PinBlobFileError("PINファイルを書き込めません: " + utf8(path) + " (Windows エラー " +
                           std::to_string(err) + ")");
}

}  // namespace

void write_pin_blob(const std::filesystem::path& path, std::string_view blob) {
    if (blob.size() > static_cast<std::size_t>(MAX_PIN_FILE_BYTES))
        fail_write(path, ERROR_FILE_TOO_LARGE);
    std::filesystem::path tmp = path;
    tmp += L".tmp";
    {
        FileHandle file;
        // Not shared while we write it, for the current user alone; replaces a temporary file left
        // by an earlier broken write. Hidden, as Windows shows the dot-name plainly: the rename
        // below carries the attribute to the PIN file (and CREATE_ALWAYS over a hidden file left
        // behind works only when the new attributes say hidden too).
        file.h = files::windows::create_owner_only_file(tmp, GENERIC_WRITE, 0, CREATE_ALWAYS,
                                                        FILE_ATTRIBUTE_HIDDEN);
        if (file.h == INVALID_HANDLE_VALUE) fail_write(path, ::GetLastError());
        auto abandon = [&](DWORD err) {
            ::CloseHandle(file.h);
            file.h = INVALID_HANDLE_VALUE;
            ::DeleteFileW(tmp.c_str());
            fail_write(path, err);
        };
        DWORD written = 0;
        if (!blob.empty() && (!::WriteFile(file.h, blob.data(), static_cast<DWORD>(blob.size()),
                                           &written, nullptr) ||
                              written != blob.size())) {
            abandon(::GetLastError());
        }
        if (!::FlushFileBuffers(file.h)) abandon(::GetLastError());
    }
    if (const DWORD err = files::windows::replace_when_free(tmp, path); err != 0) {
        ::DeleteFileW(tmp.c_str());
        fail_write(path, err);
    }
}

std::optional<std::string> read_pin_blob(const std::filesystem::path& path) {
    FileHandle file;
    file.h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.h == INVALID_HANDLE_VALUE) return std::nullopt;
    if (::GetFileType(file.h) != FILE_TYPE_DISK) return std::nullopt;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.h, &size) || size.QuadPart > MAX_PIN_FILE_BYTES) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(file.h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got,
                        nullptr)) {
            return std::nullopt;
        }
        if (got == 0) break;  // the file shrank meanwhile
        done += got;
    }
    bytes.resize(done);
    // The file grew meanwhile: take only what a whole read gives.
    char extra = 0;
    DWORD more = 0;
    if (::ReadFile(file.h, &extra, 1, &more, nullptr) && more != 0) return std::nullopt;
    return bytes;
}

}  // namespace kiv::quick_unlock::windows
