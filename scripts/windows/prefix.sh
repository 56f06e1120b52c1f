#!/usr/bin/env bash
# Puts the Windows cross prefix (Qt and the libraries, built for x86_64-w64-mingw32) at XPREFIX
# (default /opt/tarnvel-win64). A ready archive (prefix.tar.xz with SHA256SUMS and SOURCES.txt,
# looked for in TARNVEL_WINDOWS_PREFIX_DIR, default ../shared/windows beside the project folder)
# is unpacked when it is the one prefix.lock names; otherwise build-prefix.sh builds the prefix
# from Debian's source packages (about 16 min on 2 cores). Does nothing when XPREFIX already holds
# that prefix.
#   scripts/windows/prefix.sh [--build]      (--build: build even when an archive is at hand)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
XPREFIX=${XPREFIX:-/opt/tarnvel-win64}
READY=${TARNVEL_WINDOWS_PREFIX_DIR:-$(dirname "$REPO")/shared/windows}
WORK=${TARNVEL_WINDOWS_PREFIX_WORK:-$REPO/build/windows-prefix}
JOBS=${JOBS:-$(nproc)}
force_build=0
[ "${1:-}" = "--build" ] && force_build=1

want_archive=$(awk '$1 == "archive" { print $2 }' "$HERE/prefix.lock")
want_sources=$(awk '$1 == "sources" { print $2 }' "$HERE/prefix.lock")
have_sources=$(sha256sum "$HERE/SOURCES.txt" | cut -d' ' -f1)
recipe=$(cat "$HERE/SOURCES.txt" "$HERE/build-prefix.sh" | sha256sum | cut -d' ' -f1)
stamp=$XPREFIX/.tarnvel-prefix

if [ -f "$stamp" ]; then
    case "$(cat "$stamp")" in
        "archive $want_archive" | "built $recipe")
            [ $force_build -eq 0 ] && { echo "prefix: $XPREFIX is up to date"; exit 0; } ;;
    esac
fi

archive_matches() {
    [ -f "$READY/prefix.tar.xz" ] && [ -f "$READY/SHA256SUMS" ] || return 1
    [ "$want_sources" = "$have_sources" ] || { echo "prefix: SOURCES.txt changed since the archive was made"; return 1; }
    if [ -f "$READY/SOURCES.txt" ] && ! cmp -s "$READY/SOURCES.txt" "$HERE/SOURCES.txt"; then
        echo "prefix: the archive was made from other sources"; return 1
    fi
    local sum
    sum=$(awk '$2 == "prefix.tar.xz" || $2 == "*prefix.tar.xz" { print $1 }' "$READY/SHA256SUMS")
    [ "$sum" = "$want_archive" ] || { echo "prefix: the archive is not the one prefix.lock names"; return 1; }
    (cd "$READY" && sha256sum --quiet -c SHA256SUMS) || { echo "prefix: the archive does not match its SHA256SUMS"; return 1; }
}

t0=$(date +%s)
if [ $force_build -eq 0 ] && archive_matches; then
    rm -rf "$XPREFIX"
    mkdir -p "$(dirname "$XPREFIX")"
    tmp=$(mktemp -d "$(dirname "$XPREFIX")/.prefix.XXXXXX")
    tar -C "$tmp" -xJf "$READY/prefix.tar.xz"
    mv "$tmp/tarnvel-win64" "$XPREFIX"
    rmdir "$tmp"
    echo "archive $want_archive" > "$stamp"
    echo "prefix: unpacked the ready archive in $(( $(date +%s) - t0 )) s"
else
    echo "prefix: building from Debian's source packages in $WORK (log: $WORK/logs)"
    rm -rf "$XPREFIX"
    XPREFIX=$XPREFIX JOBS=$JOBS "$HERE/build-prefix.sh" "$WORK"
    echo "built $recipe" > "$stamp"
    echo "prefix: built in $(( $(date +%s) - t0 )) s"
fi
