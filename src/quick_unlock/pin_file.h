#pragma once

// The PIN file: the master password kept for quick unlock, protected so that only the same user
// account can read it back (DPAPI on Windows, windows/pin_file_win.cpp; a key in the Secret
// Service on Linux, linux/pin_file_linux.cpp). Quick unlock is on exactly when the file exists.
// All four functions run on the calling thread (callers use the GUI thread).

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "quick_unlock/key_store.h"
#include "vault/crypto/secret.h"

namespace kiv::quick_unlock {

// File name of the PIN file, directly in the user's home folder (independent of the vault path).
inline constexpr std::string_view PIN_FILE_NAME = ".kiv_pin.dat";
// Bound into the protection on writing and reading: a file made with another value never opens.
inline constexpr std::string_view PIN_ENTROPY = "KIV-PIN-1";
// Data description of the protected password.
inline constexpr std::string_view PIN_DATA_DESCRIPTION = "KIV Password Manager PIN";

// The PIN file's path: ".kiv_pin.dat" in the home folder, taken at the moment of use.
std::filesystem::path PIN_FILE();

// A PIN file that could not be made. what() is a Japanese message for the user.
struct PinFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// True when anything exists at PIN_FILE() (says nothing about whether it can be read).
bool pin_file_exists();

// Protects `master` for this user account and writes the file, replacing any earlier content in
// one atomic step. Throws PinFileError on every failure (the protection unavailable or refused,
// the file not writable).
void save_pin_master(const Secret& master);

// The master password held in the PIN file, or nothing on any failure (no file, unreadable file,
// protection unavailable, damaged file or one made for another account, bytes that are not
// UTF-8). Never throws and shows nothing.
std::optional<Secret> load_pin_master() noexcept;

// Removes the PIN file (and whatever the platform keeps beside it). True when no PIN file is left,
// a file that was already gone included; false when one is still there, so that quick unlock is
// still on and the caller must say so. Never throws.
bool delete_pin_file() noexcept;

// Test seam: replaces the key store of platforms that keep the PIN file's key in one (KeyStore;
// Linux). nullptr puts the platform's own store back. Tests only; production never calls it.
void set_pin_key_store(std::shared_ptr<KeyStore> store);

}  // namespace kiv::quick_unlock
