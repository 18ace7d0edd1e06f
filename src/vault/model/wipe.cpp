#include "vault/model/wipe.h"

#include <openssl/crypto.h>

namespace kiv::vault {

void wipe(std::string& s) {
    if (s.capacity() > 0) OPENSSL_cleanse(s.data(), s.capacity());
    s.clear();
}

void wipe(WipedString& s) {
    if (s.capacity() > 0) OPENSSL_cleanse(s.data(), s.capacity());
    s.clear();
}

void wipe(Json& value) {
    if (value.is_string()) {
        wipe(value.get_ref<std::string&>());
    } else if (value.is_binary()) {
        auto& bytes = value.get_binary();
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    } else if (value.is_array() || value.is_object()) {
        for (auto& child : value)
            wipe(child);
    }
    value = nullptr;
}

// Never inlined, so that the area is a frame of its own below the caller's.
[[gnu::noinline]] void wipe_stack_below() {
    unsigned char area[STACK_WIPE_SIZE];
    OPENSSL_cleanse(area, sizeof area);
}

}  // namespace kiv::vault
