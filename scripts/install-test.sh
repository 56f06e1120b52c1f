#!/usr/bin/env bash
# Installs dist/telvarix_*.deb on this machine with apt, uses it as a new user would against the
# sandbox cloud (login, a queue check that prints, the window on a virtual display, the refused
# online upgrade), removes it and checks that nothing of it stays under /usr; then unpacks the
# portable archive into a temporary folder and prints the demo queue from there.
#
# Run as root after scripts/package.sh, on a machine without the package installed (CI does both).
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "install-test: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root: it installs and removes the package"
deb=$(ls dist/telvarix_*.deb)
archive=$(ls dist/telvarix-*-linux-*.tar.gz)
sandbox_bin=build/release/bin/tarnvel-sandbox
[ -x "$sandbox_bin" ] || fail "$sandbox_bin is missing: run scripts/package.sh first"
if dpkg-query -W -f='${Status}' telvarix 2>/dev/null | grep -q "install ok installed"; then
    fail "telvarix is installed already; this test installs and removes it, so it leaves an installed one alone"
fi

work=$(mktemp -d)
chmod 755 "$work"
user=tvtest$$
port=${TARNVEL_INSTALL_TEST_PORT:-18631}
sandbox=
cleanup() {
    [ -n "$sandbox" ] && kill "$sandbox" 2>/dev/null || true
    pkill -u "$user" 2>/dev/null || true
    id "$user" >/dev/null 2>&1 && userdel -r "$user" 2>/dev/null || true
    if dpkg-query -W -f='${Status}' telvarix 2>/dev/null | grep -q "install ok installed"; then
        apt-get remove -y -qq telvarix >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

"$sandbox_bin" --port "$port" --demo >"$work/sandbox.log" 2>&1 &
sandbox=$!
for _ in $(seq 1 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done
. scripts/sandbox-admin.sh # admin METHOD PATH [JSON]
prtid=$(admin GET /admin/info | grep -o '"firstPrintPort":"[^"]*"' | cut -d'"' -f4)
[ -n "$prtid" ] || fail "the sandbox did not answer on port $port"
queued() { admin GET "/admin/queue?prtid=$prtid" | grep -o '"progid"' | wc -l; }
enqueue_some() { for progid in 1201 1302 1015; do admin POST /admin/enqueue "{\"progid\":$progid,\"prtid\":\"$prtid\"}" >/dev/null; done; }

echo "== apt install $deb"
files_before=$(mktemp -p "$work")
find /usr -xdev | sort >"$files_before"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./$deb" >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log" >&2; fail "apt install failed"; }
for f in /usr/bin/telvarix /usr/bin/telvarix-cli /usr/bin/tarnvel-designer /usr/share/telvarix/prt_1302.fr5 \
         /usr/share/telvarix/telvarix.deploy.ini /usr/share/applications/telvarix.desktop \
         /usr/share/icons/hicolor/48x48/apps/telvarix.png /usr/lib/systemd/user/telvarix.service \
         /usr/lib/udev/rules.d/70-telvarix-printers.rules; do
    [ -e "$f" ] || fail "$f is not installed"
done

echo "== a new user: telvarix-cli login and run --once against the sandbox"
useradd -m -s /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
as_user() { runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"; }
data=$home/.local/share/telvarix
# The station's hand-edited "http" key points it at the sandbox, as the demo does.
as_user mkdir -p "$data"
as_user sh -c "printf '[option]\r\nhttp=http://127.0.0.1:%s\r\n' $port >'$data/telvarix.ini'"
printf '123456\n' | as_user telvarix-cli login --account DEMO --employee 001 --password-stdin --port "$prtid" \
    || fail "login as $user failed"
as_user mkdir -p "$home/pdf"
for _ in 1 2 3 4; do
    [ "$(queued)" -eq 0 ] && break
    as_user telvarix-cli run --once --pdf-dir "$home/pdf" >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "run --once failed"; }
done
printed=$(ls "$home/pdf" | grep -c '\.pdf$' || true)
[ "$printed" -gt 0 ] || fail "no printout"
echo "   $printed documents printed"
[ -f "$data/prt_1302.fr5" ] || fail "the templates were not copied into $data"
grep -q 'accname=DEMO' "$data/telvarix.ini" || fail "the settings are not in $data"
[ -e /usr/bin/telvarix.ini ] && fail "settings were written beside the installed executable"

echo "== telvarix-cli upgrade is refused in an installed package"
set +e
as_user telvarix-cli upgrade >"$work/upgrade.out" 2>"$work/upgrade.err"
code=$?
set -e
[ "$code" -eq 1 ] || fail "telvarix-cli upgrade exited $code, not 1"
grep -q '系统的软件更新' "$work/upgrade.err" || { cat "$work/upgrade.err" >&2; fail "the refusal does not name the system's updates"; }

echo "== telvarix shows its window on a virtual display"
display=:$((90 + $$ % 100))
as_user Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
as_user env DISPLAY="$display" telvarix >"$work/window.log" 2>&1 &
window=$!
shown=
for _ in $(seq 1 40); do
    if DISPLAY=$display xdotool search --onlyvisible --name 'Tarnvel' >/dev/null 2>&1; then shown=1; break; fi
    sleep 0.5
done
kill "$window" "$xvfb" 2>/dev/null || true
wait "$window" "$xvfb" 2>/dev/null || true
[ -n "$shown" ] || { cat "$work/window.log" >&2; fail "the window did not show"; }

echo "== apt remove telvarix"
pkill -u "$user" 2>/dev/null || true
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq telvarix >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log" >&2; fail "apt remove failed"; }
files_after=$(mktemp -p "$work")
find /usr -xdev | sort >"$files_after"
# Caches the system rebuilds on its own (the icon theme's) are not the package's files.
left=$(comm -13 "$files_before" "$files_after" | grep -v 'icon-theme.cache$' || true)
[ -z "$left" ] || fail "left under /usr after the removal: $left"
userdel -r "$user" 2>/dev/null || true

echo "== the portable archive, unpacked into a temporary folder"
mkdir "$work/portable"
tar -C "$work/portable" -xzf "$archive"
folder=$(ls -d "$work"/portable/telvarix-*)
printf '[option]\r\nhttp=http://127.0.0.1:%s\r\n' "$port" >"$folder/telvarix.ini"
printf '123456\n' | "$folder/telvarix-cli" login --account DEMO --employee 001 --password-stdin --port "$prtid" >/dev/null \
    || fail "login from the portable folder failed"
enqueue_some
for _ in 1 2 3 4; do
    [ "$(queued)" -eq 0 ] && break
    "$folder/telvarix-cli" run --once --pdf-dir "$folder/pdf" >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "run --once from the portable folder failed"; }
done
printed=$(ls "$folder/pdf" | grep -c '\.pdf$' || true)
[ "$printed" -gt 0 ] || fail "no printout from the portable folder"
grep -q 'accname=DEMO' "$folder/telvarix.ini" || fail "the portable folder's settings are not beside its executable"
echo "   $printed documents printed"
echo "install-test: ok"
