#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite; then the same suite built with AddressSanitizer
# and UndefinedBehaviorSanitizer (./build-asan); then every fuzz target over its seed corpus and
# for a short while, and the synced-folder model's long run (scripts/fuzz.sh, ./build-fuzz).
# KIV_TEST_SANITIZE=0 or KIV_TEST_FUZZ=0 leaves a stage out; KIV_FUZZ_SECONDS sets the fuzzing
# time per target (default 20), KIV_SYNC_MODEL_FUZZ_SECONDS the model's (default 180).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

stage() { echo "=== $1 ($(date -u +%H:%M:%S))"; }

stage "build and test"
scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

# The Windows program, cross-built with mingw-w64 and tested under Wine: backends, test programs,
# vault interop with the Linux build, smoke test, installer (scripts/test-windows.sh).
# KIV_TEST_WINDOWS=0 leaves this step out.
if [ "${KIV_TEST_WINDOWS:-1}" != 0 ]; then
    stage "Windows program under Wine"
    scripts/test-windows.sh
fi

if [ "${KIV_TEST_SANITIZE:-1}" != 0 ]; then
    stage "test suite under ASan + UBSan"
    source scripts/ccache.sh
    generator=()
    if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
    if [ ! -f build-asan/CMakeCache.txt ]; then
        cmake -S . -B build-asan "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DKIV_SANITIZE=ON -DKIV_BUILD_BENCH=OFF "${CCACHE_LAUNCHER[@]}"
    fi
    cmake --build build-asan --parallel "$(nproc)"
    # Every test program (app, vault, quick_unlock with its own keyring and polkit buses, ui on
    # the offscreen platform) runs under ASan + UBSan with leak checking; any report fails the
    # test. tests/lsan.supp holds the few leak reports that belong to system libraries. The
    # packaging checks (desktop files, install tree, .deb) check the packaging, not the code, and
    # ran in the first stage.
    ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
        ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --timeout 600 \
        -LE '^packaging$'
fi

if [ "${KIV_TEST_FUZZ:-1}" != 0 ]; then
    stage "fuzz targets"
    scripts/fuzz.sh "${KIV_FUZZ_SECONDS:-20}"
fi
stage "done"
