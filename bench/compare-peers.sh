#!/usr/bin/env bash
# Renders the peer comparison's wholesale delivery note with our engine beside the floor
# (floor_raw: the PDF written by hand, HarfBuzz subset, zlib, no layout at all), Qt's PDF writer
# drawing the same note without a layout engine (floor_qt), ours with the note's font changed to
# Noto Sans CJK SC (a CFF font; ours-noto) and, where installed, other renderers, all in one run,
# and prints a table with the ratios to the floor.
#
# usage: bench/compare-peers.sh [options] PEERS_DIR
#   PEERS_DIR         the peer harness: gen.py, floor/floor_raw.cpp, floor/floor_qt.cpp, peer_reportlab.py,
#                     peer_pdfmake.js
# options:
#   --lines "N ..."   note sizes (default "50 1000 10000")
#   --runs R          timed runs per program and size (default 7); the table shows medians
#   --scratch DIR     working folder outside this repository (default: a new temporary folder)
#   --also NAME=CMD   also runs CMD (taking NOTE.json OUT.pdf) as NAME, e.g. an earlier build of
#                     ours for a before-and-after in the same run; may be repeated
#   --pictures DIR    also writes page 1 of ours beside the floor's, at the first size, as
#                     DIR/page1-ours-floor.png (needs netpbm)
# Environment: PEERS  extra renderers to run when they are installed: "reportlab pdfmake"
#                     (default none); BUILD_DIR  our release build (default build/release).
#
# Each process is timed on its own: wall clock, and from its resource usage CPU (user + system)
# and peak resident memory. The programs take turns within every run, so that a machine busy with
# other work slows them alike; compare the ratios, and the CPU column when the load is high.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
lines="50 1000 10000"
runs=7
scratch=""
pictures=""
also=()
while [ $# -gt 0 ]; do
    case $1 in
    --lines) lines=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --scratch) scratch=$2; shift 2 ;;
    --pictures) pictures=$2; shift 2 ;;
    --also) also+=("$2"); shift 2 ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    -*) echo "compare-peers: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
peers_dir=$(cd "${1:?usage: compare-peers.sh [options] PEERS_DIR}" && pwd)
[ -z "$scratch" ] && scratch=$(mktemp -d)
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
case "$scratch/" in "$repo"/*) echo "compare-peers: the scratch folder must be outside the repository" >&2; exit 2 ;; esac

# Our renderer, optimised.
build=${BUILD_DIR:-$repo/build/release}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNVEL_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tarnvel-note-render >/dev/null
ours="$build/bin/tarnvel-note-render"

# The floors, built from the harness's source with the same compiler flags every time.
floor="$scratch/floor_raw"
g++ -std=c++20 -O2 -o "$floor" "$peers_dir/floor/floor_raw.cpp" $(pkg-config --cflags --libs harfbuzz-subset harfbuzz freetype2 zlib)
floor_qt="$scratch/floor_qt"
g++ -std=c++20 -O2 -fPIC -o "$floor_qt" "$peers_dir/floor/floor_qt.cpp" $(pkg-config --cflags --libs Qt6Gui Qt6Core)

# The same template with every text in Noto Sans CJK SC, whose outlines are CFF.
/usr/bin/python3 - "$repo/bench/wholesale_note.fr5" "$scratch/wholesale_note_noto.fr5" <<'PY'
import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
def walk(node):
    if isinstance(node, dict):
        if isinstance(node.get("font"), dict):
            node["font"]["family"] = "Noto Sans CJK SC"
        for value in node.values():
            walk(value)
    elif isinstance(node, list):
        for value in node:
            walk(value)
walk(report)
json.dump(report, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False, indent=1)
PY
printf '#!/bin/sh\nexec "%s" "$1" "$2" "%s"\n' "$ours" "$scratch/wholesale_note_noto.fr5" >"$scratch/ours-noto"
chmod +x "$scratch/ours-noto"

programs=("ours" "floor" "floor_qt" "ours-noto")
declare -A command=([ours]="$ours" [floor]="$floor" [floor_qt]="$floor_qt" [ours-noto]="$scratch/ours-noto")
for entry in "${also[@]}"; do
    programs+=("${entry%%=*}"); command[${entry%%=*}]="${entry#*=}"
done
for peer in ${PEERS:-}; do
    case $peer in
    reportlab)
        if /usr/bin/python3 -c 'import reportlab' 2>/dev/null; then
            programs+=(reportlab); command[reportlab]="/usr/bin/python3 $peers_dir/peer_reportlab.py"
        else
            echo "compare-peers: reportlab is not installed (python3-reportlab); left out" >&2
        fi ;;
    pdfmake)
        if command -v node >/dev/null && (cd "$peers_dir" && node -e 'require("pdfmake")') 2>/dev/null; then
            programs+=(pdfmake); command[pdfmake]="node $peers_dir/peer_pdfmake.js"
        else
            echo "compare-peers: pdfmake is not installed beside the harness; left out" >&2
        fi ;;
    *) echo "compare-peers: unknown peer $peer" >&2; exit 2 ;;
    esac
done

export QT_QPA_PLATFORM=offscreen
for p in "${programs[@]}"; do printf '%s\t%s\n' "$p" "${command[$p]}"; done >"$scratch/commands.tsv"
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
for n in $lines; do
    /usr/bin/python3 "$peers_dir/gen.py" "$n" "$scratch/note-$n.json"
done
# Wall clock, and CPU time and peak RSS of the process from wait4 (the child's getrusage).
/usr/bin/python3 - "$scratch" "$runs" $lines <<'PY'
import os, subprocess, sys, time
scratch, runs, sizes = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
commands = [l.rstrip("\n").split("\t") for l in open(os.path.join(scratch, "commands.tsv"))]
with open(os.path.join(scratch, "raw.tsv"), "w") as raw:
    for n in sizes:
        note = os.path.join(scratch, "note-%s.json" % n)
        for _ in range(runs):
            for name, command in commands:
                pdf = os.path.join(scratch, "%s-%s.pdf" % (name, n))
                with open(os.path.join(scratch, name + ".err"), "w") as err:
                    start = time.perf_counter()
                    child = subprocess.Popen(command.split() + [note, pdf], stdout=subprocess.DEVNULL, stderr=err)
                    _, status, usage = os.wait4(child.pid, 0)
                    wall = time.perf_counter() - start
                if os.waitstatus_to_exitcode(status) != 0:
                    sys.exit("compare-peers: %s failed at %s lines (see %s.err)" % (name, n, name))
                raw.write("%s\t%s\t%.4f\t%.4f\t%.4f\t%d\n" % (n, name, wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss))
PY
: >"$scratch/pages.tsv"
for n in $lines; do
    for p in "${programs[@]}"; do
        pdfinfo "$scratch/$p-$n.pdf" 2>/dev/null | awk -v n="$n" -v p="$p" '/^Pages:/ { print n "\t" p "\t" $2 }' >>"$scratch/pages.tsv"
    done
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

if [ -n "$pictures" ]; then
    # Page 1 of ours (left) beside the floor's (right), at the first size.
    mkdir -p "$pictures"
    first=${lines%% *}
    for p in ours floor; do
        pdftoppm -r 60 -f 1 -l 1 -singlefile "$scratch/$p-$first.pdf" "$scratch/$p-page1"
    done
    pnmcat -lr -jtop -white "$scratch/ours-page1.ppm" <(ppmmake white 12 10) "$scratch/floor-page1.ppm" \
        | pnmtopng >"$pictures/page1-ours-floor.png"
fi

echo "load average at start $load_start, at end $load_end ($(nproc) cores); $runs runs each, medians"
/usr/bin/python3 - "$scratch/raw.tsv" "$scratch/pages.tsv" "${programs[@]}" <<'EOF'
import statistics, sys
raw, pages_file, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
rows = [l.split() for l in open(raw)]
pages = {(l.split()[0], l.split()[1]): l.split()[2] for l in open(pages_file)}
sizes = list(dict.fromkeys(r[0] for r in rows))
def stats(n, p):
    mine = [r for r in rows if r[0] == n and r[1] == p]
    wall = statistics.median(float(r[2]) for r in mine)
    cpu = statistics.median(float(r[3]) + float(r[4]) for r in mine)
    rss = max(int(r[5]) for r in mine) / 1024
    return wall, cpu, rss
print("| lines | renderer | wall s | CPU s | peak RSS MB | pages | wall ÷ floor | CPU ÷ floor | RSS ÷ floor |")
print("|---|---|---|---|---|---|---|---|---|")
for n in sizes:
    fw, fc, fr = stats(n, "floor")
    for p in programs:
        w, c, r = stats(n, p)
        print("| %s | %s | %.3f | %.3f | %.1f | %s | %.2f | %.2f | %.2f |" % (
            n, p, w, c, r, pages.get((n, p), "?"), w / fw, c / fc, r / fr))
EOF
echo "compare-peers: raw times in $scratch/raw.tsv"
