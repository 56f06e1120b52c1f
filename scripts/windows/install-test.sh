#!/usr/bin/env bash
# The setup program under Wine, in a Wine prefix of its own: installs silently (/S) under Program
# Files, the installed runner logs in to the Linux sandbox and prints the queue to PDF files from
# its own program folder (%LOCALAPPDATA%\telvarix, with the templates the setup installed), its
# window shows under Xvfb, then the uninstaller (/S) leaves nothing under Program Files.
#   scripts/windows/install-test.sh [LINUX-BIN-FOLDER]   (default build/dev/bin: the sandbox)
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
linux=$(cd "${1:-build/dev/bin}" && pwd)
version=$(sed -n 's/^TARNVEL_VERSION:STRING=//p' build/windows/CMakeCache.txt)
setup=$repo/build/windows/packages/telvarix-$version-setup.exe
[ -f "$setup" ] || { echo "install-test: no $setup (scripts/windows/package.sh)" >&2; exit 1; }
export WINEPREFIX=$repo/build/windows-install-wine
rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
wine=("$repo/scripts/windows/wine-run")
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnvel-install.XXXXXX")
sandbox_pid=
cleanup() {
    [ -n "$sandbox_pid" ] && kill "$sandbox_pid" 2>/dev/null && wait "$sandbox_pid" 2>/dev/null
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$work" "$WINEPREFIX" "$WINEPREFIX.lock"
}
trap cleanup EXIT
fail() { echo "install-test: $*" >&2; exit 1; }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

env -u DISPLAY "${wine[@]}" "$setup" /S
/usr/lib/wine/wineserver -w
installed="$WINEPREFIX/drive_c/Program Files/Tarnvel"
for f in bin/telvarix.exe bin/telvarix-cli.exe bin/tarnvel-designer.exe bin/Qt6Core.dll bin/platforms/qwindows.dll \
    share/telvarix/telvarix.deploy.ini share/telvarix/shipped-templates.txt share/telvarix/prt_1302.fr5 Uninstall.exe; do
    [ -f "$installed/$f" ] || fail "the setup did not install $f"
done
echo "install-test: installed under Program Files"

# The installed runner's own program folder points at the sandbox.
"$linux/tarnvel-sandbox" --demo --dir "$linux" > "$work/sandbox.log" 2>&1 &
sandbox_pid=$!
port=
for _ in $(seq 200); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/sandbox.log")
    [ -n "$port" ] && break
    sleep 0.05
done
[ -n "$port" ] || fail "the sandbox did not start"
local_data=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/AppData/Local' | head -1)
[ -n "$local_data" ] || fail "no AppData\\Local in the Wine prefix"
mkdir -p "$local_data/telvarix"
printf '[option]\r\nhttp=http://127.0.0.1:%s\r\n' "$port" > "$local_data/telvarix/telvarix.ini"
cli=("${wine[@]}" "$installed/bin/telvarix-cli.exe")
echo 123456 | env -u DISPLAY "${cli[@]}" login --account demo --employee 001 --password-stdin --port 3001 \
    > "$work/login.log" 2>&1 || { cat "$work/login.log" >&2; fail "the installed runner's login failed"; }
mkdir -p "$work/pdf"
env -u DISPLAY "${cli[@]}" run --once --pdf-dir "$(winpath "$work/pdf")" > "$work/run.log" 2>&1 \
    || { cat "$work/run.log" >&2; fail "the installed runner's check failed"; }
count=$(ls "$work/pdf" | grep -c '\.pdf$' || true)
[ "$count" -gt 0 ] || fail "the installed runner printed nothing"
[ -f "$local_data/telvarix/prt_1302.fr5" ] || fail "the templates were not provided to the user's program folder"
pdftotext "$(ls "$work"/pdf/*.pdf | head -1)" - | grep -q . || fail "a printed PDF holds no text"
echo "install-test: the installed runner printed $count documents from %LOCALAPPDATA%\\telvarix"

# The installed window on a display of its own (Xvfb), in Wine's X11 driver: the Wine session of
# the runs above has no display, so it ends first.
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w
if ! xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
        log=$1; shift
        "$@" > "$log" 2>&1 &
        for _ in $(seq 300); do
            xdotool search --name "Tarnvel" > /dev/null 2>&1 && exit 0
            sleep 0.2
        done
        xdotool search --name . getwindowname %@ >&2 || true
        exit 1' window "$work/window.log" "${wine[@]}" "$installed/bin/telvarix.exe"; then
    cat "$work/window.log" >&2
    fail "the installed program's window did not show"
fi
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w
echo "install-test: the installed program's window showed under Xvfb"

env -u DISPLAY "${wine[@]}" "$installed/Uninstall.exe" /S
/usr/lib/wine/wineserver -w
for _ in $(seq 100); do [ -e "$installed" ] || break; sleep 0.1; done
[ ! -e "$installed" ] || { find "$installed" >&2; fail "the uninstaller left files under Program Files"; }
echo "install-test: the uninstaller left nothing under Program Files"
