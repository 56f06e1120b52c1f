#!/usr/bin/env bash
# The online upgrade tried as a new user would, on a virtual display (Xvfb): a station running the
# dev build (the version of TARNVEL_VERSION, 5.0.0.41 by default), a newer build made with another
# version number and published with tarnvel-release, the sandbox serving it as the upgrade host.
# The window offers the new version at start; "立即升级" downloads, checks, swaps and restarts, and
# the new version's caption is read back from the restarted window.
#
#   scripts/upgrade-tryout.sh [--screenshot FILE]     # FILE: a picture of the offer (PNG)
#
# Everything happens under build/upgrade-tryout; the newer build is build/upgrade-next.
set -euo pipefail
cd "$(dirname "$0")/.."

shot=""
if [ "${1:-}" = "--screenshot" ]; then
    [ -n "${2:-}" ] || { echo "usage: scripts/upgrade-tryout.sh [--screenshot FILE]" >&2; exit 2; }
    shot=$(realpath -m "$2")
fi
next_version=${TARNVEL_NEXT_VERSION:-5.0.0.42}
bin=${TARNVEL_BIN:-build/dev/bin}
next=build/upgrade-next
if [ -z "${TARNVEL_BIN:-}" ]; then
    scripts/install-deps.sh
    cmake --preset dev >/dev/null
    cmake --build --preset dev --target telvarix telvarix-cli tarnvel-sandbox tarnvel-release >/dev/null
fi
# The newer program: the same sources built as another version.
cmake -S . -B "$next" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNVEL_VERSION="$next_version" \
    -DTARNVEL_BUILD_TESTS=OFF -DTARNVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$next" --target telvarix telvarix-cli >/dev/null

work=build/upgrade-tryout
station=$work/station
publish=$work/publish
rm -rf "$work"
mkdir -p "$station" "$publish"
port=${TARNVEL_TRYOUT_PORT:-18623}
upgrade_port=${TARNVEL_TRYOUT_UPGRADE_PORT:-18624}
display=:${TARNVEL_TRYOUT_DISPLAY:-96}
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# The publisher: a key, and the newer build published with it.
openssl genpkey -algorithm ed25519 -out "$work/release-key.pem" 2>/dev/null
public_key=$("$bin/tarnvel-release" public-key --key "$work/release-key.pem")
"$bin/tarnvel-release" sign --key "$work/release-key.pem" --version "$next_version" \
    --notes "$(printf '新增在线升级：签名校验、下载进度、失败自动恢复\n修复若干打印问题')" \
    --out "$publish" "$next/bin/telvarix" "$next/bin/telvarix-cli"

# The station: the older build, its templates, and a deployment file naming the upgrade host.
cp "$bin/telvarix" "$bin/telvarix-cli" "$station/"
cp "$bin"/*.fr5 "$station/" 2>/dev/null || true
sed -e "s/^upgrade_host=.*/upgrade_host=127.0.0.1:$upgrade_port/" -e "s|^public_key=.*|public_key=$public_key|" \
    "$bin/telvarix.deploy.ini" >"$station/telvarix.deploy.ini"
printf '[option]\r\nhttp=http://127.0.0.1:%s\r\n' "$port" >"$station/telvarix.ini"

"$bin/tarnvel-sandbox" --port "$port" --upgrade-dir "$publish" --upgrade-port "$upgrade_port" >/dev/null &
pids+=($!)
for _ in $(seq 1 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$upgrade_port") 2>/dev/null && break
    sleep 0.1
done
echo "station: $("$station/telvarix-cli" upgrade --check --dir "$station" | head -2 | tr '\n' ' ')"

Xvfb "$display" -screen 0 1280x860x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
export DISPLAY=$display
"$station/telvarix" >/dev/null 2>&1 &
pids+=($!)

# $1: a window title; waits until such a window is shown and prints its id.
wait_window() {
    for _ in $(seq 1 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    echo "upgrade-tryout: no window \"$1\"" >&2
    return 1
}
# $1: window, $2 $3: a point in it; a left click there.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.5; }

offer=$(wait_window '^在线升级$')
main=$(wait_window 'Tarnvel打印服务')
echo "before: $(xdotool getwindowname "$main")"
sleep 4
if [ -n "$shot" ]; then
    # The main window with the offer pasted in front of it: the virtual display has no window
    # frames and no compositor, so the dialog is taken from its own window.
    mkdir -p "$(dirname "$shot")"
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" \
        >"$work/main.pnm"
    mx=$X my=$Y
    eval "$(xdotool getwindowgeometry --shell "$offer")"
    xwd -id "$offer" -silent | xwdtopnm 2>/dev/null >"$work/offer.pnm"
    pnmpaste "$work/offer.pnm" $((X - mx)) $((Y - my)) "$work/main.pnm" | pnmtopng >"$shot"
    echo "picture: $shot"
fi


# "立即升级" is the offer's default button: a click into the offer, then Return. (The virtual
# display has no window manager, so keys go to the window under the pointer.)
eval "$(xdotool getwindowgeometry --shell "$offer")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 20)) click 1
sleep 0.5
xdotool key Return

# The old process ends and the new version starts in its place.
for _ in $(seq 1 150); do
    title=$(xdotool search --onlyvisible --name "Ver $next_version" 2>/dev/null | head -1 || true)
    [ -n "$title" ] && break
    sleep 0.2
done
[ -n "${title:-}" ] || { echo "upgrade-tryout: the new version did not start" >&2; exit 1; }
echo "after:  $(xdotool getwindowname "$title")"
ls "$station"
# The restarted program is not a child of this script: end it by its own id.
pkill_pid=$(xdotool getwindowpid "$title" 2>/dev/null || true)
[ -n "$pkill_pid" ] && kill "$pkill_pid"
