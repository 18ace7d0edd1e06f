// The decrypted payload as the store loads it: any JSON text, through the accepted forms, the
// category repair and the entry migration. The text is also read with its first list split
// between two threads, which must not change the outcome, and with its entries read straight
// into records, as a login reads it, which must load the very same store.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "store_checks.h"
#include "vault/model/entry.h"
#include "vault/model/vault_file.h"
#include "vault/store/password_store.h"
#include "vault/store/store_test_peer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kiv;
    // Numbers as a login reads them: kept as written.
    constexpr auto AS_WRITTEN = json_text::Numbers::keep_as_written;
    const auto text = fuzz::as_text(data, size);
    std::optional<Json> payload;
    std::string error;
    try {
        payload = json_text::parse(text, true, json_text::SPLIT_MIN_SIZE, AS_WRITTEN);
    } catch (const json_text::ParseError& e) {
        error = e.what();
    }
    // Reading the first list with two threads gives the same value or the same error.
    try {
        const Json split = json_text::parse(text, true, 1, AS_WRITTEN);
        KIV_FUZZ_CHECK(payload &&
                       json_text::dump_compact(split) == json_text::dump_compact(*payload));
    } catch (const json_text::ParseError& e) {
        KIV_FUZZ_CHECK(!payload && error == e.what());
    }
    std::optional<DocumentWithRecords> records;
    try {
        records = json_text::parse_with_records(text, "entries", AS_WRITTEN, true);
        KIV_FUZZ_CHECK(payload.has_value());
    } catch (const json_text::ParseError& e) {
        KIV_FUZZ_CHECK(!payload && error == e.what());
    }
    try {
        const DocumentWithRecords split =
            json_text::parse_with_records(text, "entries", true, 1, AS_WRITTEN);
        KIV_FUZZ_CHECK(records && split.records == records->records &&
                       json_text::dump_compact(split.rest) ==
                           json_text::dump_compact(records->rest));
    } catch (const json_text::ParseError& e) {
        KIV_FUZZ_CHECK(!records && error == e.what());
    }
    if (!payload) return 0;
    // The records are those of the list of objects the JSON value holds as the document or as
    // its member "entries" (the last one where it repeats), with null left in the list's place.
    DocumentWithRecords expected{*payload, std::nullopt};
    Json* list = expected.rest.is_array() ? &expected.rest : nullptr;
    if (const auto e = expected.rest.find("entries"); e != expected.rest.end() && e->is_array()) {
        list = &*e;
    }
    if (list != nullptr && std::all_of(list->begin(), list->end(),
                                       [](const Json& element) { return element.is_object(); })) {
        expected.records = entry_list_from_json(*list);
        *list = nullptr;
    }
    KIV_FUZZ_CHECK(records->records == expected.records);
    KIV_FUZZ_CHECK(json_text::dump_compact(records->rest) ==
                   json_text::dump_compact(expected.rest));

    PasswordStore from_records;
    bool refused = false;
    try {
        kiv::test::StorePeer::load_payload(from_records, std::move(*records));
    } catch (const vault::VaultFileError&) {
        refused = true;
        KIV_FUZZ_CHECK(from_records.entries().empty() && from_records.categories().empty());
    }
    PasswordStore store;
    try {
        kiv::test::StorePeer::load_payload(store, *payload);
    } catch (const vault::VaultFileError&) {
        // A payload the store refuses leaves it as it was: locked and empty.
        KIV_FUZZ_CHECK(refused);
        KIV_FUZZ_CHECK(store.entries().empty() && store.categories().empty());
        return 0;
    }
    KIV_FUZZ_CHECK(!refused);
    // Categories without a usable key get a random one, which entries may take on: the two
    // stores are compared by their number of records only.
    KIV_FUZZ_CHECK(from_records.entries().size() == store.entries().size());
    fuzz::check_loaded_store(store);
    store.lock();
    KIV_FUZZ_CHECK(store.entries().empty() && store.categories().empty());
    return 0;
}
