#!/usr/bin/env bash
# The headless runner against the sandbox cloud through tarnvel-latency-proxy, which delays
# every byte by DELAY_MS each way (and a new connection by its handshake): a 10-line receipt
# (1201), the 766-line wholesale delivery note (1302, 77 detail pages) and a backlog of 100
# receipts, for each "pipeline" value given. The runner has printed one receipt before the
# figures are taken, so its connections are open, as in a station that has run.
#
# Per case: the time from the queue page that offered the jobs to the request of the last
# acknowledgement (sent once the PDF file is written), the requests and new TCP connections in
# that time, and the most requests waiting for an answer at once.
#
# usage: bench/network-latency.sh [BIN_DIR] [DELAY_MS] [PIPELINE...]   (default: build/release/bin 25 6 16 1)
# KEEP_LOGS=1 keeps the proxy's and the runner's logs.
set -euo pipefail
bin=${1:-build/release/bin}
delay=${2:-25}
shift $(( $# < 2 ? $# : 2 ))
pipelines=("$@")
[ ${#pipelines[@]} -gt 0 ] || pipelines=(6 16 1)
bin=$(cd "$bin" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ -n "${KEEP_LOGS:-}" ]; then echo "logs kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Starts a program that prints "listening on 127.0.0.1:PORT"; sets $started_pid and $started_port.
start_listening() { # LOG COMMAND...
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    started_pid=$!
    pids+=("$started_pid")
    for _ in $(seq 1 100); do
        started_port=$(grep -o 'listening on 127.0.0.1:[0-9]*' "$log" | head -1 | cut -d: -f2 || true)
        [ -n "$started_port" ] && return 0
        sleep 0.05
    done
    echo "no listening line from $*" >&2
    exit 1
}

start_listening "$work/sandbox.out" "$bin/tarnvel-sandbox" --port 0 --dir "$bin"
cloud=$started_port
admin() { # METHOD PATH [JSON]
    local body=${3:-}
    exec 3<>"/dev/tcp/127.0.0.1/$cloud"
    printf '%s %s HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %s\r\n\r\n%s' \
        "$1" "$2" "${#body}" "$body" >&3
    sed '1,/^\r$/d' <&3
    exec 3<&-
}
prtid=$(admin GET /admin/info | grep -o '"firstPrintPort":"[^"]*"' | cut -d'"' -f4)
note=$(admin GET '/admin/documents?progid=1302' | grep -o '"lines":766,"noteid":"[0-9]*","noteno":"[^"]*"')
note_id=$(echo "$note" | cut -d'"' -f6)
note_no=$(echo "$note" | cut -d'"' -f10)
[ -n "$note_no" ] || { echo "the sandbox has no 766-line delivery note" >&2; exit 1; }
queued() { admin GET "/admin/queue?prtid=$prtid" | grep -o '"progid"' | wc -l; }
enqueue() { # JSON
    admin POST /admin/enqueue "$1" >/dev/null
}

# Waits until the queue is empty and the runner acknowledged everything; prints the figures
# of the proxy log's lines after FROM.
measure() { # LOG FROM ACKS
    for _ in $(seq 1 1200); do
        [ "$(queued)" -eq 0 ] && break
        sleep 0.05
    done
    sleep 0.2
    tail -n +"$(( $2 + 1 ))" "$1" | awk -v acks="$3" '
        $2 == "request" && $4 == "backprintlist" && !started { queue = $1 }
        $2 == "request" && $4 != "backprintlist" && !started { started = 1; from = queue }
        { t[NR] = $1; e[NR] = $2; a[NR] = $4; w[NR] = $5 }
        $2 == "request" && $4 == "overbackprint" && started && ++seen == acks { to = $1 }
        END {
            for (i = 1; i <= NR; ++i) {
                if (t[i] < from || t[i] > to) continue
                if (e[i] == "open") ++opened
                if (e[i] == "request") { ++requests; if (w[i] > most) most = w[i] }
            }
            printf "%9.0f ms %9d %12d %9d\n", to - from, requests, opened, most
        }'
}

printf '%-8s %-22s %12s %9s %12s %9s\n' pipeline case "queue->PDF" requests connections "in flight"
for pipeline in "${pipelines[@]}"; do
    start_listening "$work/proxy-$pipeline.out" "$bin/tarnvel-latency-proxy" --target "$cloud" --delay-ms "$delay" \
        --log "$work/proxy-$pipeline.log"
    proxy=$started_port
    station="$work/station-$pipeline"
    mkdir -p "$station"
    cp "$bin/telvarix.deploy.ini" "$bin"/*.fr5 "$station/"
    printf '[option]\r\nhttp=http://127.0.0.1:%s\r\nrefresh=1\r\npipeline=%s\r\n' "$proxy" "$pipeline" >"$station/telvarix.ini"
    printf '%s\n' 123456 | "$bin/telvarix-cli" login --account DEMO --employee 001 --password-stdin --port "$prtid" \
        --dir "$station" >/dev/null
    "$bin/telvarix-cli" run --pdf-dir "$station/pdf" --dir "$station" >"$work/run-$pipeline.out" 2>&1 &
    runner=$!
    pids+=("$runner")

    enqueue "{\"progid\":1201,\"prtid\":\"$prtid\"}"
    measure "$work/proxy-$pipeline.log" 0 1 >/dev/null # the runner's first receipt opens its connections

    from=$(wc -l <"$work/proxy-$pipeline.log")
    enqueue "{\"progid\":1201,\"prtid\":\"$prtid\"}"
    printf '%-8s %-22s %s\n' "$pipeline" "receipt, 10 lines" "$(measure "$work/proxy-$pipeline.log" "$from" 1)"

    from=$(wc -l <"$work/proxy-$pipeline.log")
    enqueue "{\"progid\":1302,\"noteno\":\"$note_no\",\"noteid\":\"$note_id\",\"prtid\":\"$prtid\"}"
    printf '%-8s %-22s %s\n' "$pipeline" "delivery note, 766" "$(measure "$work/proxy-$pipeline.log" "$from" 1)"

    from=$(wc -l <"$work/proxy-$pipeline.log")
    for _ in $(seq 1 100); do enqueue "{\"progid\":1201,\"prtid\":\"$prtid\"}"; done
    printf '%-8s %-22s %s\n' "$pipeline" "100 receipts" "$(measure "$work/proxy-$pipeline.log" "$from" 100)"

    kill "$runner" "$started_pid" 2>/dev/null || true
    wait "$runner" "$started_pid" 2>/dev/null || true
done
