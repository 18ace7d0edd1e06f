#include "app/paths.h"

#include "app/platform_paths.h"

namespace kiv::app {

Paths compute_paths(const EnvGetter& env) {
    const auto home = platform::home_folder(env);
    Paths p;
    p.LEGACY_DATA_FILE = home / LEGACY_DATA_FILE_NAME;
    p.DEFAULT_DATA_FILE = platform::documents_folder(home) / DEFAULT_DATA_FILE_NAME;
    p.CONFIG_DIR = platform::config_base(env, home) / CONFIG_DIR_NAME;
    p.CONFIG_FILE = p.CONFIG_DIR / CONFIG_FILE_NAME;
    p.SINGLE_INSTANCE_LOCK_FILE = platform::single_instance_lock_file(env, p.CONFIG_DIR);
    return p;
}

const Paths& paths() {
    static const Paths table = compute_paths(process_env);
    return table;
}

}  // namespace kiv::app
