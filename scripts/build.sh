#!/usr/bin/env bash
# Configures and builds into ./build (Ninja when present). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ccache.sh
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "${CCACHE_LAUNCHER[@]}" "$@"
fi
cmake --build build --parallel "$(nproc)"
