#!/usr/bin/env bash
# The main job on a fresh machine: builds the service, starts the sandbox cloud on loopback,
# logs in with the headless runner and prints every queued document to PDF files.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target telvarix-cli tarnvel-sandbox tarnvel_templates >/dev/null

bin=build/dev/bin
port=${TARNVEL_DEMO_PORT:-18621}
"$bin/tarnvel-sandbox" --port "$port" --demo &
sandbox=$!
trap 'kill $sandbox 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done

# A workstation folder as an operator's program folder looks: the deployment file and a
# settings file whose hand-edited "http" key points the service at the sandbox.
station=build/dev/demo-station
mkdir -p "$station"
cp "$bin/telvarix.deploy.ini" "$station/"
printf '[option]\r\nhttp=http://127.0.0.1:%s\r\n' "$port" >"$station/telvarix.ini"

echo "== one API call against the sandbox cloud (print ports need a session; the account look-up does not)"
"$bin/telvarix-cli" call getaccregbyname '{"quvesh":"20150107","accname":"DEMO","fieldlist":"accid","all":1}' \
    --login-form --dir "$station"

# The headless runner sets the station up as an operator would (the demo account's first print
# port, asked of the sandbox's admin interface), then checks the queue; every printout goes
# to a PDF file of its own.
prtid=$(exec 3<>"/dev/tcp/127.0.0.1/$port"
        printf 'GET /admin/info HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
        grep -o '"firstPrintPort":"[^"]*"' <&3 | cut -d'"' -f4)
cp "$bin"/*.fr5 "$station/" 2>/dev/null || true
echo "== telvarix-cli login (account DEMO, employee 001, print port $prtid)"
printf '%s\n' 123456 | "$bin/telvarix-cli" login --account DEMO --employee 001 --password-stdin \
    --port "$prtid" --dir "$station"
# The sandbox's admin interface over bash's own TCP: queue length, queuing a job.
admin() { # METHOD PATH [JSON]
    local body=${3:-}
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf '%s %s HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %s\r\n\r\n%s' \
        "$1" "$2" "${#body}" "$body" >&3
    sed '1,/^\r$/d' <&3
    exec 3<&-
}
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
