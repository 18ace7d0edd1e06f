#!/usr/bin/env bash
# Builds the Debian package: a release build installed under /usr into ./build-deb, packed by
# CPack. Prints the path of the .deb; install it with `sudo apt-get install ./build-deb/<file>.deb`.
# Extra arguments go to cmake when build-deb is configured for the first time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f build-deb/CMakeCache.txt ]; then
    cmake -S . -B build-deb "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX=/usr -DKIV_BUILD_TESTS=OFF -DKIV_BUILD_BENCH=OFF "$@"
fi
cmake --build build-deb --target kiv-password-manager --parallel "$(nproc)"
rm -f build-deb/*.deb
(cd build-deb && cpack -G DEB)
deb="$(ls build-deb/*.deb)"
dpkg-deb --field "$deb"
echo "$deb"
