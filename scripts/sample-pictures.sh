#!/usr/bin/env bash
# Pictures of a few printouts for the README, from the PDF files that scripts/demo.sh wrote:
# a retail receipt, a wholesale delivery note, the same note size-across, a hang tag and a shift
# report, as small PNG files in docs/.
#   scripts/sample-pictures.sh [DEMO-STATION]   (default build/dev/demo-station)
set -euo pipefail
cd "$(dirname "$0")/.."
station=${1:-build/dev/demo-station}

render() { # FOLDER TEMPLATE DPI NAME
    local pdf
    pdf=$(ls "$1"/*-"$2".pdf 2>/dev/null | head -n 1)
    if [ -z "$pdf" ]; then
        echo "sample-pictures: no $2 printout in $1; run scripts/demo.sh first" >&2
        exit 1
    fi
    pdftoppm -r "$3" -f 1 -l 1 -singlefile -png "$pdf" "docs/$4"
}

mkdir -p docs
render "$station/pdf" prt_1201 110 print-receipt
render "$station/pdf" prt_1302 80 print-delivery-note
render "$station/pdf-sizes" prth_1302 80 print-size-across
render "$station/pdf" prt_1015 160 print-label
render "$station/pdf" prt_1208 110 print-shift-report
ls -1 docs/print-*.png
