#!/usr/bin/env bash
# Configures and builds into ./build (Ninja when present). Extra arguments go to cmake.
# KIV_BUILD_TESTS=OFF builds the program alone, without the tests and benchmarks (which need
# the packages `scripts/install-deps.sh` installs beyond its `run` set); the default is ON.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ccache.sh
tests="${KIV_BUILD_TESTS:-ON}"
generator=()
if [ ! -f build/CMakeCache.txt ] && command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f build/CMakeCache.txt ] ||
    ! grep -qx "KIV_BUILD_TESTS:BOOL=$tests" build/CMakeCache.txt || [ $# -gt 0 ]; then
    cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKIV_BUILD_TESTS="$tests" -DKIV_BUILD_BENCH="$tests" "${CCACHE_LAUNCHER[@]}" "$@"
fi
cmake --build build --parallel "$(nproc)"
