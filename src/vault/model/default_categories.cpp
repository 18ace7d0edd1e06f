/*
 * Turns the constant default categories into a fresh JSON list that the caller may edit freely,
 * and draws random keys for categories added later.
 */
#include "vault/model/default_categories.h"

#include "vault/crypto/crypto.h"

namespace kiv::vault {

Json default_categories_copy() {
    Json list = Json::array();
    for (const auto& c : DEFAULT_STORED_CATEGORIES) {
        Json record = Json::object();
        record["key"] = std::string(c.key);
        record["label"] = std::string(c.label);
        record["icon"] = std::string(c.icon);
        record["color"] = std::string(c.color);
        list.push_back(std::move(record));
    }
    return list;
}

std::string new_category_key() {
    std::string uuid = crypto::random_bytes(16);
    uuid[6] = static_cast<char>((static_cast<unsigned char>(uuid[6]) & 0x0f) | 0x40);  // version 4
    uuid[8] = static_cast<char>((static_cast<unsigned char>(uuid[8]) & 0x3f) | 0x80);  // RFC 4122
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key = "c_";
    // Five bytes give ten digits, so a key is 12 characters long with 40 random bits. The fixed
    // version and variant bits sit in bytes 6 and 8, outside this range.
    for (int i = 0; i < 5; ++i) {
        const auto byte = static_cast<unsigned char>(uuid[static_cast<std::size_t>(i)]);
        key += kHex[byte >> 4];
        key += kHex[byte & 0x0f];
    }
    return key;
}

}  // namespace kiv::vault
