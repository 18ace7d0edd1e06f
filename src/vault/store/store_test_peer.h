#pragma once

// The tests' door into PasswordStore: the one place where tests, fuzz targets and benchmarks
// reach the store's private operations (the payload as the vault file holds it, the file's raw
// members, the duplicate key). The program itself never includes this header.

#include <string>
#include <utility>

#include "vault/model/json_text.h"
#include "vault/store/password_store.h"

namespace kiv::test {

struct StorePeer {
    // The vault file's members as parsed (throws on read or parse errors).
    static Json read_raw(const PasswordStore& store) { return store._read_raw(); }
    // The decrypted payload's text, as a save encrypts it (without the version).
    static std::string payload_bytes(const PasswordStore& store) { return store._payload_bytes(); }
    // Takes a parsed payload in, as an unlock does (in memory only; nothing is written).
    static void load_payload(PasswordStore& store, Json raw) {
        store._load_payload(std::move(raw));
    }
    static void load_payload(PasswordStore& store, DocumentWithRecords payload) {
        store._load_payload(std::move(payload));
    }
    static std::pair<std::string, std::string> dup_key(const Json& e) {
        return PasswordStore::_dup_key(e);
    }
};

}  // namespace kiv::test
