#!/usr/bin/env bash
# The Windows runner end to end under Wine, beside the Linux one: for each build the Linux sandbox
# cloud (on 127.0.0.1, one job of every document type queued), `telvarix-cli login` and
# `telvarix-cli run --once --pdf-dir`, then the text of every PDF the Windows build printed is
# compared with the Linux build's, page by page (pdftotext -raw: the text in the order it is drawn).
# Last, telvarix-cli.exe upgrades a portable copy of itself from the sandbox's upgrade host.
# Exits non-zero on any difference.
#   scripts/windows/e2e.sh [LINUX-BIN-FOLDER]     (default build/dev/bin; the Windows build is
#                                                  build/windows/bin, from scripts/windows/build.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
linux=$(cd "${1:-build/dev/bin}" && pwd)
windows=$repo/build/windows/bin
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnvel-e2e.XXXXXX")
sandbox_pid=
cleanup() {
    [ -n "$sandbox_pid" ] && kill "$sandbox_pid" 2>/dev/null && wait "$sandbox_pid" 2>/dev/null
    [ -n "${KEEP:-}" ] && echo "e2e: kept $work" || rm -rf "$work"
}
trap cleanup EXIT
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

start_sandbox() { # log
    "$linux/tarnvel-sandbox" --demo --dir "$linux" > "$1" 2>&1 &
    sandbox_pid=$!
    for _ in $(seq 200); do
        port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$1")
        [ -n "$port" ] && return 0
        kill -0 "$sandbox_pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "e2e: the sandbox did not start:" >&2
    cat "$1" >&2
    return 1
}

station() { # side: logs in and prints the queue to its folder's pdf folder
    # A Chinese name with a space: the arguments, the program folder and the PDF files go through
    # the wide Windows functions whole.
    local side=$1 folder="$work/$1/收银台 1" cli dir pdf
    mkdir -p "$folder/pdf" "$folder/config"
    start_sandbox "$work/$side-sandbox.log"
    cp "$linux/telvarix.deploy.ini" "$folder/"
    if [ "$side" = windows ]; then cp "$windows"/prt*.fr5 "$folder/"; else cp "$linux"/prt*.fr5 "$folder/"; fi
    printf '[option]\r\nhttp=http://127.0.0.1:%s\r\n' "$port" > "$folder/telvarix.ini"
    if [ "$side" = windows ]; then
        cli=("$repo/scripts/windows/wine-run" "$windows/telvarix-cli.exe")
        dir=$(winpath "$folder"); pdf=$(winpath "$folder/pdf")
    else
        cli=("$linux/telvarix-cli")
        dir=$folder; pdf=$folder/pdf
    fi
    local t0=$SECONDS
    echo 123456 | env -u QT_QPA_PLATFORM -u DISPLAY XDG_CONFIG_HOME="$folder/config" \
        "${cli[@]}" login --account demo --employee 001 --password-stdin --port 3001 --dir "$dir" \
        > "$work/$side-login.log" 2>&1 || { echo "e2e: $side login failed:" >&2; cat "$work/$side-login.log" >&2; return 1; }
    # A check takes at most ten jobs: checks until one finds the queue empty.
    local before=-1 now
    for _ in 1 2 3 4 5; do
        env -u QT_QPA_PLATFORM -u DISPLAY XDG_CONFIG_HOME="$folder/config" \
            "${cli[@]}" run --once --pdf-dir "$pdf" --dir "$dir" >> "$work/$side-run.log" 2>&1 \
            || { echo "e2e: $side run --once failed:" >&2; cat "$work/$side-run.log" >&2; return 1; }
        now=$(ls "$folder/pdf" | grep -c '\.pdf$' || true)
        [ "$now" -eq "$before" ] && break
        before=$now
    done
    echo "e2e: $side: $(ls "$folder/pdf" | grep -c '\.pdf$') PDF files in $((SECONDS - t0)) s"
    kill "$sandbox_pid"; wait "$sandbox_pid" 2>/dev/null || true; sandbox_pid=
}

station linux
station windows

failed=0
count=0
for file in "$work/linux/收银台 1/pdf"/*.pdf; do
    name=$(basename "$file")
    other="$work/windows/收银台 1/pdf/$name"
    count=$((count + 1))
    if [ ! -f "$other" ]; then
        echo "e2e: $name: printed on Linux, missing on Windows" >&2; failed=1; continue
    fi
    pages_l=$(pdfinfo "$file" | awk '/^Pages:/ { print $2 }')
    pages_w=$(pdfinfo "$other" | awk '/^Pages:/ { print $2 }')
    if [ "$pages_l" != "$pages_w" ]; then
        echo "e2e: $name: $pages_l page(s) on Linux, $pages_w on Windows" >&2; failed=1; continue
    fi
    for page in $(seq "$pages_l"); do
        if ! diff <(pdftotext -raw -f "$page" -l "$page" "$file" -) <(pdftotext -raw -f "$page" -l "$page" "$other" -) \
            > "$work/diff.txt"; then
            echo "e2e: $name page $page: the text differs (< Linux, > Windows):" >&2
            head -20 "$work/diff.txt" >&2
            failed=1
        fi
    done
done
# The online upgrade of a portable copy, run by telvarix-cli.exe itself: the running program's
# file is moved aside (Windows lets a running program be renamed, not removed or overwritten) and
# the new one takes its name.
upgrade_check() {
    local portable="$work/便携 版" host key public uport
    mkdir -p "$portable" "$work/upgrade"
    cp "$windows"/*.exe "$windows"/*.dll "$windows"/qt.conf "$windows"/telvarix.deploy.ini "$portable/"
    cp -r "$windows/platforms" "$portable/"
    openssl genpkey -algorithm ed25519 -out "$work/key.pem" 2>/dev/null
    public=$("$linux/tarnvel-release" public-key --key "$work/key.pem")
    # The "new" version: this build's programs under a greater number.
    "$linux/tarnvel-release" sign --key "$work/key.pem" --version 5.99.0.1 --notes "升级测试" --out "$work/upgrade" \
        "$windows/telvarix.exe" "$windows/telvarix-cli.exe" "$windows/tarnvel-designer.exe" > /dev/null
    "$linux/tarnvel-sandbox" --dir "$linux" --upgrade-dir "$work/upgrade" > "$work/upgrade-sandbox.log" 2>&1 &
    sandbox_pid=$!
    for _ in $(seq 200); do
        uport=$(sed -n 's/^upgrade host on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/upgrade-sandbox.log")
        [ -n "$uport" ] && break
        sleep 0.05
    done
    [ -n "$uport" ] || { echo "e2e: the upgrade host did not start" >&2; return 1; }
    sed -i "s|^upgrade_host=.*|upgrade_host=127.0.0.1:$uport|; s|^public_key=.*|public_key=$public|" "$portable/telvarix.deploy.ini"
    local cli=("$repo/scripts/windows/wine-run" "$portable/telvarix-cli.exe")
    if ! env -u DISPLAY "${cli[@]}" upgrade > "$work/upgrade.log" 2>&1; then
        echo "e2e: the upgrade of the portable copy failed:" >&2; cat "$work/upgrade.log" >&2; return 1
    fi
    for name in telvarix.exe telvarix-cli.exe tarnvel-designer.exe; do
        [ -f "$portable/$name.bak" ] || { echo "e2e: the upgrade kept no $name.bak" >&2; return 1; }
        cmp -s "$portable/$name" "$work/upgrade/$name" || { echo "e2e: $name is not the new one" >&2; return 1; }
    done
    [ -z "$(ls "$portable" | grep -e '\.upgrade-new$' || true)" ] || { echo "e2e: staged files left" >&2; return 1; }
    kill "$sandbox_pid"; wait "$sandbox_pid" 2>/dev/null || true; sandbox_pid=
    echo "e2e: telvarix-cli.exe upgraded its portable copy while it ran (old files kept as NAME.bak)"
}
if ! upgrade_check; then failed=1; fi

windows_count=$(ls "$work/windows/收银台 1/pdf" | grep -c '\.pdf$' || true)
[ "$windows_count" -eq "$count" ] || { echo "e2e: $count PDF files on Linux, $windows_count on Windows" >&2; failed=1; }
[ "$count" -gt 0 ] || { echo "e2e: nothing was printed" >&2; failed=1; }
if [ $failed -eq 0 ]; then
    echo "e2e: the text of all $count documents matches page by page"
fi
exit $failed
