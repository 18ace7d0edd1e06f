#pragma once

// The categories imported entries land in. A source's folder or group goes to the category of
// the same name (labels compared after trimming, letter case ignored), else to the first whose
// label has it as one of its parts separated by "・" or "／" ("仕事" to "仕事・業務"); a folder
// no category has
// becomes a new category when the user asked for that, else the entry goes where the user's
// choice for all sends it. Cards always go to "card", since their category decides their fields.

#include <string>
#include <vector>

#include "vault/import_formats/foreign_import.h"
#include "vault/model/json_text.h"
#include "vault/transfer/export_import.h"

namespace kiv::import_formats {

// The choice for all: "" for the category that fits each entry (Webサービス for a login with a
// URL, else the fallback category), or a category's key.
struct CategoryChoice {
    bool folders_as_categories = false;
    std::string key;
};

// Where the entries of one folder go: a category's key, or "" when each goes where it fits.
struct FolderPlacement {
    std::string folder;  // trimmed
    std::string key;
};

struct CategoryPlan {
    Json records = Json::array();          // the imported records, each with `category` first
    Json new_categories = Json::array();   // category records to append before the import
    std::vector<FolderPlacement> folders;  // each folder once, in the order they first come
    // One per record when the import gave them (ForeignImport::carried): the members the file
    // carries, with `category` where it was assigned (a card's, a folder's, the one chosen for
    // all) and not only guessed from the record. Empty otherwise.
    std::vector<export_import::CarriedMembers> carried;
    ~CategoryPlan();
};

CategoryPlan assign_categories(const ForeignImport& imported, const Json& categories,
                               const CategoryChoice& choice);

}  // namespace kiv::import_formats
