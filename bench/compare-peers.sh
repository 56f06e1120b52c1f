#!/usr/bin/env bash
# Renders the peer comparison's wholesale delivery note with our engine beside other renderers,
# for a side-by-side ratio of wall time and memory.
#
# usage: bench/compare-peers.sh PEERS_DIR SCRATCH_DIR N [RUNS]
#   PEERS_DIR    the peer harness (gen.py, run.sh, measure.py, setup.sh, peer_*)
#   SCRATCH_DIR  a folder outside this repository: the harness is copied there, because it
#                writes node_modules/ and results/
#   N            lines of the note (50, 1000, 10000)
# Environment: PEERS (default "engine reportlab"; the harness also knows pdfmake, shell_cli,
# chromium_cli, the *_warm ones), BUILD_DIR (default build/release), SETUP=1 to run the
# harness's setup.sh (Debian packages and npm) in the scratch folder first.
# Output: SCRATCH_DIR/results/N/summary.tsv, and a table on standard output.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
peers_dir=${1:?usage: compare-peers.sh PEERS_DIR SCRATCH_DIR N [RUNS]}
scratch=${2:?usage: compare-peers.sh PEERS_DIR SCRATCH_DIR N [RUNS]}
lines=${3:?usage: compare-peers.sh PEERS_DIR SCRATCH_DIR N [RUNS]}
runs=${4:-3}

mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
case "$scratch/" in "$repo"/*) echo "compare-peers: the scratch folder must be outside the repository" >&2; exit 2 ;; esac

build=${BUILD_DIR:-$repo/build/release}
renderer="$build/bin/tarnvel-note-render"
if [ ! -x "$renderer" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNVEL_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" --target tarnvel-note-render -j2
fi

cp -r "$peers_dir"/. "$scratch"/
if [ "${SETUP:-0}" = 1 ]; then (cd "$scratch" && ./setup.sh); fi

cd "$scratch"
ENGINE_CMD="$renderer" PEERS="${PEERS:-engine reportlab}" ./run.sh "$lines" "$runs"
echo "compare-peers: $scratch/results/$lines/summary.tsv"
