#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: when everything is present it
# changes nothing and touches no network.
#   scripts/install-deps.sh run   what building and running the program need (scripts/run.sh)
#   scripts/install-deps.sh       all of that and everything the tests, the Windows program,
#                                 the fuzz targets, the screenshots and the packages need
set -euo pipefail

profile="${1:-all}"
case "$profile" in
run | all) ;;
*)
    echo "usage: $0 [run|all]" >&2
    exit 2
    ;;
esac

RUN_PACKAGES=(
    # toolchain and compiler cache
    cmake ninja-build g++ pkg-config ccache
    # libraries, and Qt's Japanese texts that the program carries
    libssl-dev nlohmann-json3-dev qt6-base-dev libsecret-1-dev libglib2.0-dev libzxing-dev
    qt6-translations-l10n
    # fonts the interface relies on (Japanese text and colour emoji)
    fonts-noto-cjk fonts-noto-color-emoji fonts-dejavu-core
)

TEST_PACKAGES=(
    clang-format
    # fuzz targets: clang with the libFuzzer and sanitizer runtimes
    clang libclang-rt-14-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev python3 python3-cryptography
    # quick unlock tests: private buses with a real Secret Service (gnome-keyring) and polkit
    dbus-daemon dbus-bin gnome-keyring polkitd
    # screenshots of the windows (scripts/screenshots.sh): a virtual display, input, capture
    xvfb xdotool imagemagick
    # icon rendering and the checks of the desktop entry, AppStream file and .deb package
    librsvg2-bin desktop-file-utils appstream dpkg-dev fakeroot
    # Windows backends (scripts/test-windows.sh): cross-built with mingw-w64, run under Wine
    g++-mingw-w64-x86-64-posix wine wine64
    # the whole program for Windows (scripts/windows-deps.sh, scripts/build-windows.sh): the
    # installer builder, the source packages' unpacking and the fixes applied to them
    nsis zip unzip perl patch
)

PACKAGES=("${RUN_PACKAGES[@]}")
if [ "$profile" = all ]; then PACKAGES+=("${TEST_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
