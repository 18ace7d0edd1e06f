# Sourced by the build scripts: compiles go through ccache when it is installed, with its cache
# outside the work tree and paths taken relative to the checkout, so another clone of the project
# on this machine (a CI run right after a working session) reuses what was compiled already.
# Sets CCACHE_LAUNCHER to the CMake arguments that enable it (empty without ccache).
CCACHE_LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
    export CCACHE_NOHASHDIR=1
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
    # Precompiled headers: ccache caches the units that include one only when it may ignore the
    # header's time stamps and the macros defined in it (the header's contents are hashed).
    export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
    CCACHE_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
