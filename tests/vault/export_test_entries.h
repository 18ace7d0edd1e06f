#pragma once

// The entries the export and import tests write and read: every field set, a note with a line
// break, quotes and backslashes, a control character and an unknown member holding every JSON
// kind.

#include "vault/json_text.h"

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

}  // namespace kiv::test
