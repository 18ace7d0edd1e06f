// The import parser on a file (plain path: encrypted exports would cost a key derivation per
// input and are left to the Fernet target), then the duplicate search and the import itself
// under the policy picked by the input's length, whose result must equal that of the import's
// algorithm done step by step on copies.

#include <cstddef>
#include <cstdint>
#include <system_error>
#include <tuple>

#include "fuzz_support.h"
#include "vault/model/categories.h"
#include "vault/model/default_categories.h"
#include "vault/transfer/export_import.h"

namespace {

// The import one entry at a time, as its algorithm reads: fallback category, the category made
// when missing, then the policy on a duplicate.
std::tuple<kiv::Json, kiv::Json, kiv::ImportCounts> import_step_by_step(
    kiv::Json entries, kiv::Json categories, const kiv::Json& imported,
    kiv::DuplicateChoice policy) {
    using namespace kiv;
    export_import::DupKeyIndex index;
    for (std::size_t i = 0; i < entries.size(); ++i)
        index[export_import::dup_key(entries[i])] = i;
    int added = 0, skipped = 0, overwritten = 0;
    for (const auto& item : imported) {
        Json e = item;
        const auto category = e.find("category");
        if (category == e.end() || category->is_null() || *category == "" ||
            *category == CAT_ALL.key) {
            e["category"] = category_list::fallback_key(categories);
        }
        category_list::ensure_key(categories, e["category"].get_ref<const std::string&>());
        const auto key = export_import::dup_key(e);
        const auto it = index.find(key);
        if (it == index.end()) {
            entries.push_back(e);
            index.emplace(key, entries.size() - 1);
            ++added;
        } else if (policy == DuplicateChoice::overwrite) {
            entries[it->second] = e;
            ++overwritten;
        } else if (policy == DuplicateChoice::keep_both) {
            entries.push_back(e);
            it->second = entries.size() - 1;
            ++added;
        } else {
            ++skipped;
        }
    }
    return {entries, categories, ImportCounts{added, skipped, overwritten}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kiv::fuzz::scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kiv;
    const std::string_view text = fuzz::as_text(data, size);
    try {
        const Json value = json_text::parse(text, json_text::Numbers::keep_as_written);
        if (value.is_object() && value.contains("format") && value["format"] == EXPORT_FORMAT_TAG) {
            return 0;
        }
    } catch (const json_text::ParseError&) {
    }
    const auto path = fuzz::scratch() / "import.json";
    fuzz::write_bytes(path, text);
    KIV_FUZZ_CHECK(!is_encrypted_export_file(path));

    Json imported;
    try {
        imported = export_import::parse_import_file(path, std::nullopt);
    } catch (const ImportError&) {
        return 0;
    } catch (const json_text::ParseError&) {
        return 0;
    } catch (const std::system_error&) {
        return 0;
    }
    KIV_FUZZ_CHECK(imported.is_array());

    // Existing entries: the first half of the imported list, so duplicates are common.
    EntryList entries;
    for (std::size_t i = 0; i < imported.size() / 2; ++i)
        entries.push_back(Entry::from_json(imported[i]));
    Json categories = vault::default_categories_copy();
    const auto duplicates = export_import::find_duplicates(entries, imported);
    for (const auto& [entry, pos] : duplicates)
        KIV_FUZZ_CHECK(pos < entries.size());

    static constexpr DuplicateChoice POLICIES[] = {
        DuplicateChoice::skip, DuplicateChoice::overwrite, DuplicateChoice::keep_both};
    const auto policy = POLICIES[size % 3];
    const std::size_t before = entries.size();
    const auto [expected_entries, expected_categories, expected_counts] =
        import_step_by_step(to_json(entries), categories, imported, policy);
    const auto counts = export_import::apply_import(entries, categories, imported, policy);
    KIV_FUZZ_CHECK(counts == expected_counts);
    KIV_FUZZ_CHECK(to_json(entries) == expected_entries);
    KIV_FUZZ_CHECK(categories == expected_categories);
    const auto [added, skipped, overwritten] = counts;
    KIV_FUZZ_CHECK(added >= 0 && skipped >= 0 && overwritten >= 0);
    KIV_FUZZ_CHECK(static_cast<std::size_t>(added + skipped + overwritten) == imported.size());
    KIV_FUZZ_CHECK(entries.size() == before + static_cast<std::size_t>(added));
    return 0;
}
