#!/usr/bin/env bash
# The main job on a fresh machine: builds the service, starts the sandbox cloud on loopback
# with three simulated raw printers (ESC/POS, TSPL, ZPL), logs in with the headless runner,
# prints every queued document to PDF files, then the receipt and the labels to the simulated
# printers, which decode them into PNG pages.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target telvarix-cli tarnvel-sandbox tarnvel_templates >/dev/null

bin=build/dev/bin
port=${TARNVEL_DEMO_PORT:-18621}
escpos_port=${TARNVEL_DEMO_ESCPOS_PORT:-19100}
tspl_port=${TARNVEL_DEMO_TSPL_PORT:-19101}
zpl_port=${TARNVEL_DEMO_ZPL_PORT:-19102}
station=build/dev/demo-station
printed="$station/printed" # the simulated printers' pages, NNNN-PROTOCOL.png
rm -rf "$printed"
"$bin/tarnvel-sandbox" --port "$port" --demo --escpos-port "$escpos_port" --tspl-port "$tspl_port" \
    --zpl-port "$zpl_port" --printer-dir "$printed" &
sandbox=$!
trap 'kill $sandbox 2>/dev/null || true' EXIT
for p in "$port" "$zpl_port"; do # the printers listen once the cloud does, the ZPL one last
    for _ in $(seq 1 50); do
        (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && break
        sleep 0.1
    done
done

# A workstation folder as an operator's program folder looks: the deployment file and a
# settings file whose hand-edited "http" key points the service at the sandbox.
mkdir -p "$station"
cp "$bin/telvarix.deploy.ini" "$station/"
printf '[option]\r\nhttp=http://127.0.0.1:%s\r\n' "$port" >"$station/telvarix.ini"

echo "== one API call against the sandbox cloud (print ports need a session; the account look-up does not)"
"$bin/telvarix-cli" call getaccregbyname '{"quvesh":"20150107","accname":"DEMO","fieldlist":"accid","all":1}' \
    --login-form --dir "$station"

# The headless runner sets the station up as an operator would (the demo account's first print
# port, asked of the sandbox's admin interface), then checks the queue; every printout goes
# to a PDF file of its own.
. scripts/sandbox-admin.sh # admin METHOD PATH [JSON]: queue length, queuing a job
prtid=$(admin GET /admin/info | grep -o '"firstPrintPort":"[^"]*"' | cut -d'"' -f4)
cp "$bin"/*.fr5 "$station/" 2>/dev/null || true
echo "== telvarix-cli login (account DEMO, employee 001, print port $prtid)"
printf '%s\n' 123456 | "$bin/telvarix-cli" login --account DEMO --employee 001 --password-stdin \
    --port "$prtid" --dir "$station"
queued() { admin GET "/admin/queue?prtid=$prtid" | grep -o '"progid"' | wc -l; }

# Queue checks until the queue is empty: a check takes the jobs a page of the queue holds.
print_queue() { # PDF-FOLDER
    rm -rf "$1"
    for _ in 1 2 3 4; do
        [ "$(queued)" -eq 0 ] && break
        "$bin/telvarix-cli" run --once --pdf-dir "$1" --dir "$station"
    done
}

echo "== telvarix-cli run --once: queue checks until one document of every type is printed to $station/pdf"
print_queue "$station/pdf"
echo "== PDF files written"
ls -1 "$station/pdf" 2>/dev/null || echo "(none)"

# The same documents in the size-across layout ("尺码横向打印" ticked): the eleven types that have it.
echo "== size-across: \"尺码横向打印\" ticked, the eleven size-across types queued again, printouts to $station/pdf-sizes"
for progid in 1402 1403 1501 1101 1102 1103 1302 1309 1308 1301 1303; do
    admin POST /admin/enqueue "{\"progid\":$progid,\"prtid\":\"$prtid\"}" >/dev/null
done
sed -i '/^sizeprt=/d; s/^\[option\]\r$/[option]\r\nsizeprt=1\r/' "$station/telvarix.ini"
print_queue "$station/pdf-sizes"
echo "== PDF files written"
ls -1 "$station/pdf-sizes" 2>/dev/null || echo "(none)"

# The receipt and the labels straight to the simulated raw printers, as a shop's counter prints
# them: a template's printer names the printer's address (page setup), and without --pdf-dir the
# runner prints to it.
# The template's page set up for a printer address (its "printer" key, which the shipped
# templates leave out).
use_printer() { # PROGID ADDRESS
    cp "$bin/prt_$1.fr5" "$station/prt_$1.fr5"
    sed -i "0,/\"page\": {/s||\"page\": {\"printer\": \"$2\",|" "$station/prt_$1.fr5"
}
print_to() { # PROGID ADDRESS
    use_printer "$1" "$2"
    admin POST /admin/enqueue "{\"progid\":$1,\"prtid\":\"$prtid\"}" >/dev/null
    "$bin/telvarix-cli" run --once --dir "$station"
}
echo "== telvarix-cli printer-status: the three simulated printers"
for address in "escpos://127.0.0.1:$escpos_port" "tspl://127.0.0.1:$tspl_port" "zpl://127.0.0.1:$zpl_port"; do
    "$bin/telvarix-cli" printer-status "$address" || true
done
echo "== the receipt (1201) to escpos://127.0.0.1:$escpos_port with the cash drawer, the labels (1015) to TSPL and ZPL"
print_to 1201 "escpos://127.0.0.1:$escpos_port?drawer=1"
print_to 1015 "tspl://127.0.0.1:$tspl_port"
print_to 1015 "zpl://127.0.0.1:$zpl_port"
cp "$bin/prt_1201.fr5" "$bin/prt_1015.fr5" "$station/"
echo "== pages the simulated printers decoded, in $printed (cuts, drawer kicks and status requests: GET /admin/printers)"
ls -1 "$printed" 2>/dev/null || echo "(none)"
