#pragma once

// Where the key that protects the PIN file lives, on platforms that keep it in the user's secret
// store: the Secret Service on Linux (linux/secret_service_key_store.h). Windows' DPAPI keeps its
// key with the account and has none (make_platform_key_store() gives nothing there). Tests
// substitute their own.

#include <optional>
#include <stdexcept>

#include "vault/crypto/secret.h"

namespace kiv::quick_unlock {

// A store that cannot be reached, is locked, or refuses a write. what() is a message for the user.
struct KeyStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class KeyStore {
public:
    virtual ~KeyStore() = default;

    // The stored PIN file key, or nothing when there is none. Throws KeyStoreError when the store
    // cannot be asked (no service, locked or refused); callers that only read treat that as
    // nothing.
    virtual std::optional<Secret> load_key() = 0;
    // Stores `key`, replacing any earlier one. Throws KeyStoreError on every failure.
    virtual void store_key(const Secret& key) = 0;
    // Removes the stored key if there is one. Throws KeyStoreError when the store cannot be asked.
    virtual void delete_key() = 0;
};

}  // namespace kiv::quick_unlock
