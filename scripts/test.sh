#!/usr/bin/env bash
# Installs every dependency, builds with the address and undefined-behaviour sanitizers and
# runs the whole test suite; builds the Windows programs (cross-built, without sanitizers, against
# the ready prefix of ../shared/windows when it matches) and runs their tests under Wine, the
# runner end to end beside the Linux build, the setup program and its install test; then builds
# the release packages and runs the install test (which installs the Debian package on this
# machine and removes it again). This is what CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/windows/install-deps.sh
scripts/start-cups.sh
# pdf.js, one of the readers the PDF readers test reads our files back with.
TARNVEL_PDFJS_DIR=$(scripts/install-pdfjs.sh)
export TARNVEL_PDFJS_DIR

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j2 "$@"

scripts/windows/build.sh -j2
ctest --preset windows -j2
ASAN_OPTIONS=detect_leaks=0 scripts/windows/e2e.sh build/asan/bin
scripts/windows/package.sh >/dev/null
ASAN_OPTIONS=detect_leaks=0 scripts/windows/install-test.sh build/asan/bin

scripts/package.sh
if [ "$(id -u)" -eq 0 ]; then
    scripts/install-test.sh
else
    sudo -n scripts/install-test.sh
fi
