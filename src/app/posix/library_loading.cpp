#include "app/library_loading.h"

namespace kiv::app {

// The dynamic loader searches only the configured system folders and the program's own run
// path for a library named without a folder: nothing to narrow.
bool restrict_library_loading() {
    return true;
}

}  // namespace kiv::app
