#include "app/library_loading.h"

#include <windows.h>

namespace kiv::app {

bool restrict_library_loading() {
    // The program's own folder, the current folder and PATH leave the search order of every
    // later LoadLibrary (and of delay-loaded imports); the system folder stays.
    return ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}

}  // namespace kiv::app
