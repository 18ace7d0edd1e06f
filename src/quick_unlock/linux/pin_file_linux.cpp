// The PIN file on Linux: the master password as a Fernet token under a key derived (HKDF-SHA256,
// salted with PIN_ENTROPY, bound to the data description) from 32 random bytes kept in the user's
// Secret Service keyring (KeyStore). The file is written owner-only through a temporary file.

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/text.h"
#include "quick_unlock/pin_file.h"
#include "quick_unlock/platform_backends.h"
#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"
#include "vault/files/atomic_file.h"

namespace kiv::quick_unlock {

namespace {

constexpr std::size_t KEY_BYTES = 32;
// A PIN file holds one Fernet token for a password; anything far larger is not ours.
constexpr off_t MAX_PIN_FILE_BYTES = 1 << 20;

std::mutex& store_mutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<KeyStore>& store_override() {
    static std::shared_ptr<KeyStore> store;
    return store;
}

std::shared_ptr<KeyStore> key_store() {
    std::lock_guard lock(store_mutex());
    if (store_override()) return store_override();
    return std::shared_ptr<KeyStore>(make_platform_key_store());
}

std::filesystem::path home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

// The Fernet key of the file: HKDF-SHA256 of the stored key, salted with PIN_ENTROPY and bound to
// the data description, so a file made with another value of either fails authentication.
Secret file_key(const Secret& stored_key) {
    std::array<unsigned char, KEY_BYTES> derived{};
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX* ctx = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    EVP_KDF_free(kdf);
    if (!ctx) throw crypto::CryptoError("HKDF unavailable");
    char digest[] = "SHA256";
    std::string salt(PIN_ENTROPY);
    std::string info(PIN_DATA_DESCRIPTION);
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(stored_key.data()),
                                          stored_key.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
        OSSL_PARAM_construct_end()};
    const int ok = EVP_KDF_derive(ctx, derived.data(), derived.size(), params);
    EVP_KDF_CTX_free(ctx);
    if (ok != 1) {
        OPENSSL_cleanse(derived.data(), derived.size());
        throw crypto::CryptoError("HKDF failed");
    }
    // URL-safe Base64 of the 32 bytes, built in place so no unwiped copy remains.
    Secret text;
    text.reserve(64);
    text.resize(4 * ((KEY_BYTES + 2) / 3));
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), derived.data(),
                    static_cast<int>(derived.size()));
    OPENSSL_cleanse(derived.data(), derived.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.data()[i] == '+') text.data()[i] = '-';
        if (text.data()[i] == '/') text.data()[i] = '_';
    }
    return text;
}

// The whole file, or nothing: not a regular file, a symlink, too large or unreadable.
std::optional<std::string> read_pin_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MAX_PIN_FILE_BYTES) {
        std::string bytes;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                bytes.clear();
                break;
            }
            if (n == 0) {
                out = std::move(bytes);
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
            if (bytes.size() > static_cast<std::size_t>(MAX_PIN_FILE_BYTES)) break;
        }
    }
    ::close(fd);
    return out;
}

[[noreturn]] void fail_write(const std::filesystem::path& path, int err) {
    throw PinFileError("PINファイルを書き込めません: " + path.string() + " (" + std::strerror(err) +
                       ")");
}

// Writes a temporary file beside `path` (owner-only), forces it to disk and renames it over
// `path`, so a write that breaks off never leaves a half-written PIN file.
void write_pin_file(const std::filesystem::path& path, std::string_view bytes) {
    std::string tmp = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) fail_write(path, errno);
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        fail_write(path, err);
    };
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) abandon(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) abandon(errno);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        fail_write(path, err);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        fail_write(path, err);
    }
    // The rename itself must survive a power cut too.
    files::sync_parent_folder(path);
}

}  // namespace

std::filesystem::path PIN_FILE() {
    return home_folder() / PIN_FILE_NAME;
}

bool pin_file_exists() {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(PIN_FILE(), ec));
}

void save_pin_master(const Secret& master) {
    const std::filesystem::path path = PIN_FILE();
    if (path.parent_path().empty()) throw PinFileError("ホームフォルダが見つかりません");
    std::string token;
    try {
        const auto store = key_store();
        std::optional<Secret> key = store->load_key();
        if (!key || key->size() != KEY_BYTES) {
            std::string fresh = crypto::random_bytes(KEY_BYTES);
            key.emplace(fresh);
            OPENSSL_cleanse(fresh.data(), fresh.size());
            store->store_key(*key);
        }
        token = Fernet(file_key(*key).view()).encrypt(master.view());
    } catch (const KeyStoreError& e) {
        throw PinFileError(e.what());
    } catch (const std::exception& e) {
        throw PinFileError(std::string("PINファイルを暗号化できません: ") + e.what());
    }
    write_pin_file(path, token);
}

std::optional<Secret> load_pin_master() noexcept {
    try {
        const std::optional<std::string> token = read_pin_file(PIN_FILE());
        if (!token || token->empty()) return std::nullopt;
        const std::optional<Secret> key = key_store()->load_key();
        if (!key || key->size() != KEY_BYTES) return std::nullopt;
        Secret master = Fernet(file_key(*key).view()).decrypt(*token);
        if (!text::is_valid_utf8(master.view())) return std::nullopt;
        return master;
    } catch (...) {
        return std::nullopt;
    }
}

bool delete_pin_file() noexcept {
    bool gone = false;
    try {
        const std::filesystem::path path = PIN_FILE();
        std::error_code ec;
        std::filesystem::remove(path, ec);
        gone = std::filesystem::symlink_status(path, ec).type() ==
               std::filesystem::file_type::not_found;
    } catch (...) {
    }
    try {
        // Even where the file stays, without its key it can no longer be read.
        key_store()->delete_key();
    } catch (...) {
    }
    return gone;
}

void set_pin_key_store(std::shared_ptr<KeyStore> store) {
    std::lock_guard lock(store_mutex());
    store_override() = std::move(store);
}

}  // namespace kiv::quick_unlock
