#pragma once

// What the export and import tests share: the entries they write and read (every field set, a
// note with a line break, quotes and backslashes, a control character and an unknown member
// holding every JSON kind), passwords as the store takes them, and the message of a failure.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vault/crypto/secret.h"
#include "vault/model/json_text.h"

namespace kiv::test {

inline Json sample_export_entries() {
    return json_text::parse(
        R"([{"category": "web", "site": "Example", "user": "taro", "password": "p\"w\\1",)"
        R"( "note": "一行目\n二行目", "updated": "2024-01-02 03:04"},)"
        R"( {"category": "card", "card_brand": "VISA", "card_number": "4111111111111111",)"
        R"( "expiry_mm_yy": "12/30", "cardholder": "TARO", "csc": "123", "note": "",)"
        R"( "site": "VISA ••••1111", "user": "TARO", "password": "", "updated": "2024-02-03 04:05",)"
        R"( "extra": {"kept": [1, 2.5, null, true]}},)"
        R"( {"site": "no category", "user": "\u0001ctl\t"}])");
}

// A password as the export and import functions take it.
inline std::optional<Secret> pw(std::string_view p) {
    return Secret(p);
}

// The message of what `f` throws, or "(no error)".
inline std::string message_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace kiv::test
