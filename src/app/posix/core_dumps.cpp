#include "app/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace kiv::app {

bool disable_core_dumps() {
    const rlimit none{0, 0};
    const bool no_core = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool not_dumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return no_core && not_dumpable;
}

}  // namespace kiv::app
