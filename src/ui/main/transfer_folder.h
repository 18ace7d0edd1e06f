#pragma once

// Where the file dialogs of the export and the import start: the folder of the vault file, which
// the user chose (or Documents, where the first start proposes it); Documents when that folder
// is gone, the home folder when Documents is too. Never the program's working folder.

#include <QString>

namespace kiv::ui {

QString transfer_folder();

}  // namespace kiv::ui
