#!/usr/bin/env bash
# Time from starting tarnvel-sandbox to its "listening on" line, over several runs.
# usage: bench/sandbox_startup.sh [BIN_DIR] [RUNS]
set -euo pipefail
bin=${1:-build/release/bin}
runs=${2:-20}
for _ in $(seq 1 "$runs"); do
    start=$(date +%s%N)
    coproc SANDBOX { exec "$bin/tarnvel-sandbox" --port 0 --demo; }
    read -r line <&"${SANDBOX[0]}"
    end=$(date +%s%N)
    kill "$SANDBOX_PID"
    wait "$SANDBOX_PID" 2>/dev/null || true
    echo "$(( (end - start) / 1000 )) us  ($line)"
done | sort -n | awk '{ t[NR] = $1 } END { printf "runs %d  min %d us  median %d us  max %d us\n", NR, t[1], t[int((NR + 1) / 2)], t[NR] }'
