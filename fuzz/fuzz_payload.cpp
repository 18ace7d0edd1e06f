// The decrypted payload as the store loads it: any JSON text, through the accepted forms, the
// category repair and the entry migration. The text is also read with its first list split
// between two threads, which must not change the outcome.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "store_checks.h"
#include "vault/password_store.h"
#include "vault/vault_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kiv;
    const auto text = fuzz::as_text(data, size);
    std::optional<Json> payload;
    std::string error;
    try {
        payload = json_text::parse(text, true);
    } catch (const json_text::ParseError& e) {
        error = e.what();
    }
    // Reading the first list with two threads gives the same value or the same error.
    try {
        const Json split = json_text::parse(text, true, 1);
        KIV_FUZZ_CHECK(payload &&
                       json_text::dump_compact(split) == json_text::dump_compact(*payload));
    } catch (const json_text::ParseError& e) {
        KIV_FUZZ_CHECK(!payload && error == e.what());
    }
    if (!payload) return 0;
    PasswordStore store;
    try {
        store._load_payload(*payload);
    } catch (const vault::VaultFileError&) {
        // A payload the store refuses leaves it as it was: locked and empty.
        KIV_FUZZ_CHECK(store.entries().empty() && store.categories().empty());
        return 0;
    }
    fuzz::check_loaded_store(store);
    store.lock();
    KIV_FUZZ_CHECK(store.entries().empty() && store.categories().empty());
    return 0;
}
