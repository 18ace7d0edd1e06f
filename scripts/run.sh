#!/usr/bin/env bash
# Sets up, builds and starts the program: installs only what building and running need, and
# builds the program without the tests and benchmarks (scripts/test.sh turns them back on).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
KIV_BUILD_TESTS=OFF scripts/build.sh
exec build/src/kiv-password-manager "$@"
