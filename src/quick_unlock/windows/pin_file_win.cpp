// The PIN file on Windows: the master password protected with DPAPI for the current user
// (dpapi_protection.h), the file holding exactly the blob (pin_blob_file.h). DPAPI keeps its key
// with the Windows account, so no KeyStore is involved here.

#include <string>
#include <system_error>

#include "app/windows/windows_home.h"
#include "quick_unlock/pin_file.h"
#include "quick_unlock/windows/dpapi_protection.h"
#include "quick_unlock/windows/pin_blob_file.h"

// clang-format off
#include <windows.h>
// clang-format on

namespace kiv::quick_unlock {
namespace {

bool is_utf8(std::string_view bytes) {
    if (bytes.empty()) return true;
    if (bytes.size() > 0x7fffffff) return false;
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                 static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

}  // namespace

std::filesystem::path PIN_FILE() {
    return app::windows::home_folder(app::windows::process_env_path) / PIN_FILE_NAME;
}

bool pin_file_exists() {
    const std::filesystem::path path = PIN_FILE();
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

void save_pin_master(const Secret& master) {
    const std::filesystem::path path = PIN_FILE();
    std::string blob;
    try {
        blob = windows::dpapi_protect(master.view(), PIN_ENTROPY);
    } catch (const std::exception& e) {
        throw PinFileError(std::string("PINファイルを暗号化できません: ") + e.what());
    }
    try {
        windows::write_pin_blob(path, blob);
    } catch (const windows::PinBlobFileError& e) {
        throw PinFileError(e.what());
    }
}

std::optional<Secret> load_pin_master() noexcept {
    try {
        const std::filesystem::path path = PIN_FILE();
        const std::optional<std::string> blob = windows::read_pin_blob(path);
        if (!blob || blob->empty()) return std::nullopt;
        std::optional<Secret> master;
        const bool ok = windows::dpapi_unprotect(*blob, PIN_ENTROPY, [&](std::string_view clear) {
            if (is_utf8(clear)) master.emplace(clear);
        });
        if (!ok) return std::nullopt;
        return master;
    } catch (...) {
        return std::nullopt;
    }
}

bool delete_pin_file() noexcept {
    try {
        const std::filesystem::path path = PIN_FILE();
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return std::filesystem::symlink_status(path, ec).type() ==
               std::filesystem::file_type::not_found;
    } catch (...) {
        return false;
    }
}

// DPAPI needs no key store: the seam has nothing to replace on Windows.
void set_pin_key_store(std::shared_ptr<KeyStore>) {}

}  // namespace kiv::quick_unlock
