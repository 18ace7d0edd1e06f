#!/usr/bin/env bash
# Builds the Windows program on Linux: one kiv-password-manager.exe (Qt and OpenSSL linked in,
# no DLL beside it but Windows' own), then the per-user installer and the portable zip, into
# ./dist/windows. Needs the packages of scripts/install-deps.sh; the libraries come from
# scripts/windows-deps.sh (built once, then cached; KIV_WINDOWS_DEPS names a ready prefix).
#
#   scripts/build-windows.sh            program, installer and zip
#   scripts/build-windows.sh --tests    the same, and the test and benchmark programs (for
#                                       scripts/test-windows.sh)
#
# KIV_WINDOWS_BUILD_DIR sets the build folder (default ./build-windows). Compiles go through
# ccache, whose cache lives outside the work tree, so a fresh clone reuses earlier compiles.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
started=$SECONDS

with_tests=OFF
for arg in "$@"; do
    case "$arg" in
        --tests) with_tests=ON ;;
        *) echo "build-windows: unknown argument $arg" >&2; exit 2 ;;
    esac
done

deps=$(scripts/windows-deps.sh | tail -n1)
BUILD=${KIV_WINDOWS_BUILD_DIR:-build-windows}

source scripts/ccache.sh

# A build folder configured against another prefix (a changed build recipe) starts afresh: CMake
# keeps the package folders it found, and would go on linking the old libraries.
if [ -f "$BUILD/CMakeCache.txt" ] &&
    [ "$(sed -n 's/^KIV_WINDOWS_DEPS:[A-Z]*=//p' "$BUILD/CMakeCache.txt")" != "$deps" ]; then
    rm -rf "$BUILD/CMakeCache.txt" "$BUILD/CMakeFiles"
fi
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DKIV_WINDOWS_DEPS="$deps" \
        -DKIV_BUILD_BENCH="$with_tests" -DKIV_BUILD_TESTS="$with_tests" "${CCACHE_LAUNCHER[@]}"
else
    cmake "$BUILD" -DKIV_WINDOWS_DEPS="$deps" -DKIV_BUILD_TESTS="$with_tests" \
        -DKIV_BUILD_BENCH="$with_tests" >/dev/null
fi
cmake --build "$BUILD" --parallel "$(nproc)"

DIST=dist/windows
mkdir -p "$DIST"
x86_64-w64-mingw32-strip -o "$DIST/kiv-password-manager.exe" "$BUILD/src/kiv-password-manager.exe"
cmake -DEXE="$DIST/kiv-password-manager.exe" -DBUILD_DIR="$BUILD" -DDIST="$DIST" \
    -DSOURCE_DIR="$ROOT" -P cmake/windows_package.cmake
echo "build-windows: took $((SECONDS - started)) s" >&2
