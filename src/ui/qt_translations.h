#pragma once

// Qt's own texts in Japanese: the standard dialogs' labels and buttons ("Look in", "Save",
// "Cancel", ...), whatever the system's language. The catalogue travels inside the program.

namespace kiv::ui {

// Installs the catalogue into the running application once; later calls do nothing. False when
// it could not be loaded (Qt's texts then stay English).
bool install_qt_translations();

}  // namespace kiv::ui
