#!/usr/bin/env bash
# Installs every dependency, builds with the address and undefined-behaviour sanitizers and
# runs the whole test suite. This is what CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/start-cups.sh

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j2 "$@"
