#!/usr/bin/env bash
# Opens the desktop window against the sandbox cloud with "预览" checked: the window connects by
# itself (the station was set up with the demo account) and shows every queued demo document in
# the preview window, one after the other. Close each preview to let the next job come.
#
#   scripts/desktop.sh                       # the window on your desktop
#   scripts/desktop.sh --screenshot DIR      # pictures of the window and of a preview, taken on a
#                                            # virtual display: DIR/telvarix-window.png, -preview.png
set -euo pipefail
cd "$(dirname "$0")/.."

shot=""
if [ "${1:-}" = "--screenshot" ]; then
    [ -n "${2:-}" ] || { echo "usage: scripts/desktop.sh [--screenshot DIR]" >&2; exit 2; }
    shot=$(realpath -m "$2")
fi

# TARNVEL_BIN names a folder with the three programs already built; the dev preset otherwise.
bin=${TARNVEL_BIN:-build/dev/bin}
if [ -z "${TARNVEL_BIN:-}" ]; then
    scripts/install-deps.sh
    cmake --preset dev >/dev/null
    cmake --build --preset dev --target telvarix telvarix-cli tarnvel-sandbox >/dev/null
    cmake --build --preset dev --target tarnvel_templates >/dev/null 2>&1 || true
fi
port=${TARNVEL_DESKTOP_PORT:-18622}
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# Starts the sandbox with the demo queue and sets up a portable program folder for the window:
# the program, its deployment file, the templates and the settings of a logged-in operator.
# $1: the queue check interval in seconds.
prepare() {
    "$bin/tarnvel-sandbox" --port "$port" --demo >/dev/null &
    pids+=($!)
    for _ in $(seq 1 50); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        sleep 0.1
    done
    rm -rf "$station"
    mkdir -p "$station"
    cp "$bin/telvarix" "$bin/telvarix.deploy.ini" "$station/"
    cp "$bin"/*.fr5 "$station/" 2>/dev/null || true
    printf '[option]\r\nhttp=http://127.0.0.1:%s\r\n' "$port" >"$station/telvarix.ini"
    prtid=$(exec 3<>"/dev/tcp/127.0.0.1/$port"
            printf 'GET /admin/info HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
            grep -o '"firstPrintPort":"[^"]*"' <&3 | cut -d'"' -f4)
    printf '%s\n' 123456 | "$bin/telvarix-cli" login --account DEMO --employee 001 --password-stdin \
        --port "$prtid" --dir "$station" >/dev/null
    # What an operator would tick: "预览", "启动后自动连接", and the check interval.
    printf 'Preview=1\r\nautolink=1\r\nrefresh=%s\r\n' "$1" >>"$station/telvarix.ini"
}

station=$bin/../desktop-station
if [ -z "$shot" ]; then
    prepare 3
    echo "telvarix: program folder $station, sandbox on 127.0.0.1:$port (DEMO / 001 / 123456)"
    "$station/telvarix"
    exit 0
fi

# $1: picture, $2: check interval, $3: seconds to wait before taking it.
picture() {
    prepare "$2"
    local display=:${TARNVEL_DESKTOP_DISPLAY:-97}
    Xvfb "$display" -screen 0 1280x860x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    DISPLAY=$display "$station/telvarix" >/dev/null 2>&1 &
    pids+=($!)
    sleep "$3"
    xwd -root -silent -display "$display" | xwdtopnm 2>/dev/null | pnmtopng >"$1"
    cleanup
    pids=()
    sleep 1
}

mkdir -p "$shot"
# The window once it has connected (no check yet), then the first document in the preview.
picture "$shot/telvarix-window.png" 60 6
picture "$shot/telvarix-preview.png" 3 10
echo "pictures: $shot/telvarix-window.png $shot/telvarix-preview.png"
