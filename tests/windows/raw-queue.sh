#!/usr/bin/env bash
# Runs Windows tests (under Wine) that print to a printer installed in Windows: makes a CUPS raw
# queue with a unique name whose device is 127.0.0.1:PORT (a free port, where the test starts its
# stand-in printer), hands both on as TARNVEL_RAW_QUEUE and TARNVEL_RAW_PORT, and removes the
# queue afterwards. Wine shows CUPS queues as Windows printers, but learns them when its server
# starts: the test runs in a Wine prefix of its own, whose server is not kept up by other tests.
#   raw-queue.sh EMULATOR PROGRAM.exe ARGS...
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export WINEPREFIX="$repo/build/windows-wine-spool"
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    echo "raw-queue: no CUPS server" >&2
    exit 1
fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
queue="tarnvel-wraw-$$-$port"
lpadmin -p "$queue" -E -v "socket://127.0.0.1:$port" -m raw >/dev/null 2>&1
trap 'lpadmin -x "$queue" >/dev/null 2>&1 || true' EXIT
# A server of this prefix still up from an earlier run would not see the new queue.
if [ -d "$WINEPREFIX" ]; then /usr/lib/wine/wineserver -w; fi
TARNVEL_RAW_QUEUE=$queue TARNVEL_RAW_PORT=$port "$@"
