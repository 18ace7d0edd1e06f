// Files of other programs: recognition, mapping into records and the category choice must never
// crash, hang or make records the import would refuse; every record lands in a category and keeps
// the password it came with.

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "vault/import_formats/category_assignment.h"
#include "vault/import_formats/foreign_import.h"
#include "vault/model/categories.h"
#include "vault/model/default_categories.h"
#include "vault/transfer/export_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kiv;
    using namespace kiv::import_formats;
    std::optional<ForeignFile> file;
    try {
        file = read_foreign_text(fuzz::as_text(data, size));
    } catch (const ImportError&) {
        return 0;
    }
    if (!file) return 0;
    const ForeignImport imported =
        map_foreign(*file, guess_columns(file->header), std::chrono::system_clock::now());
    KIV_FUZZ_CHECK(imported.records.is_array());
    KIV_FUZZ_CHECK(imported.folders.size() == imported.records.size());

    const Json categories = vault::default_categories_copy();
    const CategoryChoice choice{.folders_as_categories = size % 2 == 0, .key = ""};
    const CategoryPlan plan = assign_categories(imported, categories, choice);
    KIV_FUZZ_CHECK(plan.records.size() == imported.records.size());
    export_import::validate_import_list(plan.records);
    for (std::size_t i = 0; i < plan.records.size(); ++i) {
        const Json& r = plan.records[i];
        KIV_FUZZ_CHECK(r.begin().key() == "category");
        KIV_FUZZ_CHECK(!r["category"].get_ref<const std::string&>().empty());
        KIV_FUZZ_CHECK(r["password"] == imported.records[i]["password"]);
    }
    for (const Json& c : plan.new_categories)
        KIV_FUZZ_CHECK(
            !category_list::contains(categories, c["key"].get_ref<const std::string&>()));
    return 0;
}
