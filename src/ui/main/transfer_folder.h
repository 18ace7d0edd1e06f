#pragma once

// Where the file dialogs of the export and the import start.

#include <QString>

namespace kiv::ui {

// The encrypted export and the import: the folder of the vault file, which the user chose (or
// Documents, where the first start proposes it); Documents when that folder is gone, the home
// folder when Documents is too. Never the program's working folder.
QString transfer_folder();

// A file without encryption (the plain and the CSV export): the Documents folder, else
// Downloads, whichever is there and lies apart from the vault file's folder, which is often a
// synced one. Apart means neither that folder, nor one holding it, nor one inside it; below a
// vault kept in the home folder itself (or above it) only that folder counts, since no sync
// service keeps a whole home folder. The home folder when neither fits.
QString plain_export_folder();

}  // namespace kiv::ui
