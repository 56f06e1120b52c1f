#!/usr/bin/env bash
# Installs pdf.js (pdfjs-dist, from the npm registry) into a folder outside the repository, for
# the test that reads our PDF files back with the readers people use. Prints the folder, which
# the test takes from TARNVEL_PDFJS_DIR.
# usage: scripts/install-pdfjs.sh [FOLDER]   (default: ~/.cache/tarnvel-pdfjs)
set -euo pipefail
folder=${1:-${TARNVEL_PDFJS_DIR:-$HOME/.cache/tarnvel-pdfjs}}
version=3.11.174
mkdir -p "$folder"
if ! command -v npm >/dev/null 2>&1; then
    # Debian's nodejs comes without npm; a Node.js installed otherwise brings its own.
    if [ "$(id -u)" -eq 0 ]; then sudo_cmd=(); else sudo_cmd=(sudo -n); fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm >/dev/null
fi
if [ ! -f "$folder/node_modules/pdfjs-dist/package.json" ] || \
   ! grep -q "\"version\": \"$version\"" "$folder/node_modules/pdfjs-dist/package.json"; then
    (cd "$folder" && npm install --silent --no-audit --no-fund --no-save "pdfjs-dist@$version" >/dev/null)
fi
echo "$folder/node_modules"
