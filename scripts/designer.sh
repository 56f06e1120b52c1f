#!/usr/bin/env bash
# Opens the report designer on a template (the shipped wholesale delivery note by default), on a
# copy in a scratch folder so that the shipped file stays as it is.
#
#   scripts/designer.sh [TEMPLATE.fr5]                  # the designer on your desktop
#   scripts/designer.sh --screenshot FILE [TEMPLATE]    # a picture of it, taken on a virtual display
set -euo pipefail
cd "$(dirname "$0")/.."
shot=""
if [ "${1:-}" = "--screenshot" ]; then
    [ -n "${2:-}" ] || { echo "usage: scripts/designer.sh [--screenshot FILE] [TEMPLATE.fr5]" >&2; exit 2; }
    shot=$(realpath -m "$2")
    shift 2
fi
template=${1:-templates/prt_1302.fr5}
# TARNVEL_BIN names a folder with tarnvel-designer already built; the dev preset otherwise.
bin=${TARNVEL_BIN:-build/dev/bin}
if [ -z "${TARNVEL_BIN:-}" ]; then
    scripts/install-deps.sh
    cmake --preset dev >/dev/null
    cmake --build --preset dev --target tarnvel-designer >/dev/null
fi
work=$bin/../designer-scratch
mkdir -p "$work"
cp "$template" "$work/"
copy=$work/$(basename "$template")
if [ -z "$shot" ]; then
    exec "$bin/tarnvel-designer" "$copy"
fi
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
display=:${TARNVEL_DESIGNER_DISPLAY:-96}
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
DISPLAY=$display "$bin/tarnvel-designer" "$copy" >/dev/null 2>&1 &
pids+=($!)
sleep "${TARNVEL_DESIGNER_WAIT:-4}"
mkdir -p "$(dirname "$shot")"
xwd -root -silent -display "$display" | xwdtopnm 2>/dev/null | pnmtopng >"$shot"
echo "picture: $shot"
