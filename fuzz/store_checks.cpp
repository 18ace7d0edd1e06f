#include "store_checks.h"

#include <set>
#include <string>

#include "fuzz_support.h"
#include "vault/store/password_store.h"
#include "vault/store/store_test_peer.h"

namespace kiv::fuzz {

void check_loaded_store(PasswordStore& store) {
    const Json& categories = store.categories();
    const EntryList& entries = store.entries();
    KIV_FUZZ_CHECK(categories.is_array() && !categories.empty());
    std::set<std::string> keys;
    for (const auto& c : categories) {
        KIV_FUZZ_CHECK(c.is_object());
        const auto key = c.find("key");
        KIV_FUZZ_CHECK(key != c.end() && key->is_string());
        KIV_FUZZ_CHECK(!key->get_ref<const std::string&>().empty());
        KIV_FUZZ_CHECK(keys.insert(key->get<std::string>()).second);
        for (const char* member : {"label", "icon", "color"}) {
            const auto it = c.find(member);
            KIV_FUZZ_CHECK(it != c.end() && !it->is_null());
        }
    }
    for (const Entry& e : entries) {
        const auto cat = e.find("category");
        if (!cat) {
            KIV_FUZZ_CHECK(keys.contains("other"));
        } else {
            KIV_FUZZ_CHECK(cat->kind == Entry::Kind::Text &&
                           keys.contains(std::string(cat->value)));
        }
    }
    KIV_FUZZ_CHECK(fallback_category_key(store) == "other" ||
                   fallback_category_key(store) == categories.front()["key"].get<std::string>());

    // The written payload loads back to the same lists: the repair has nothing left to do.
    const EntryList before_entries = entries;
    const Json before_categories = categories;
    kiv::test::StorePeer::load_payload(
        store, json_text::parse_with_records(kiv::test::StorePeer::payload_bytes(store), "entries",
                                             json_text::Numbers::keep_as_written));
    KIV_FUZZ_CHECK(store.entries() == before_entries);
    KIV_FUZZ_CHECK(store.categories() == before_categories);
}

}  // namespace kiv::fuzz
