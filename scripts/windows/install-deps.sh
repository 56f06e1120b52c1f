#!/usr/bin/env bash
# Installs the Debian packages that building the Windows programs here, testing them under Wine
# and making the setup program need. Idempotent and quiet, like scripts/install-deps.sh.
set -euo pipefail

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
    wine wine64 nsis qt6-translations-l10n
    cmake ninja-build xz-utils zip unzip xvfb xauth fonts-wqy-zenhei poppler-utils
)

# shellcheck source=/dev/null
source "$(dirname "$0")/../apt-packages.sh"
install_packages "${packages[@]}"
