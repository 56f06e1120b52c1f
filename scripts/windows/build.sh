#!/usr/bin/env bash
# Builds the Windows programs here: the packages (scripts/windows/install-deps.sh), the cross prefix
# (scripts/windows/prefix.sh: the ready one from ../shared/windows when it matches, else built),
# then the `windows` preset. build/windows/bin holds telvarix.exe, telvarix-cli.exe,
# tarnvel-designer.exe, the DLLs and Qt plugins they load, the templates and the deployment file:
# a portable copy as it is. Tests run with `ctest --preset windows` (under Wine).
#   scripts/windows/build.sh [-j N] [--no-tests]
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
tests=ON
while [ $# -gt 0 ]; do
    case "$1" in
        -j) jobs=$2; shift 2 ;;
        -j*) jobs=${1#-j}; shift ;;
        --no-tests) tests=OFF; shift ;;
        *) echo "usage: build.sh [-j N] [--no-tests]" >&2; exit 2 ;;
    esac
done
scripts/windows/install-deps.sh
scripts/windows/prefix.sh
cmake --preset windows -DTARNVEL_BUILD_TESTS=$tests >/dev/null
cmake --build --preset windows -j "$jobs"
