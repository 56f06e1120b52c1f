#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the print service need.
# Idempotent and quiet: prints nothing unless something fails. Works as root or through sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-private-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev qt6-translations-l10n
    libcurl4-openssl-dev libssl-dev libharfbuzz-dev libdeflate-dev zlib1g-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libcpp-httplib-dev libzint-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-wqy-zenhei fonts-noto-cjk
    cups cups-bsd cups-client printer-driver-cups-pdf libcups2-dev
    poppler-utils ghostscript qpdf mupdf-tools nodejs zbar-tools xvfb xauth x11-apps netpbm openssl xdotool
    locales
    lintian dpkg-dev fakeroot file
)

# shellcheck source=/dev/null
source "$(dirname "$0")/apt-packages.sh"
install_packages "${packages[@]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# A locale whose decimal separator is a comma, so the tests can show that numbers ignore it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    if ! { "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen && \
           { grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen; } && \
           "${sudo_cmd[@]}" locale-gen; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "install-deps: generating the de_DE.UTF-8 locale failed" >&2
        exit 1
    fi
fi
