# Sourced by the scripts that drive a running tarnvel-sandbox: its admin interface over bash's
# own TCP, on the port in $port. admin METHOD PATH [JSON] prints the answer's body.
admin() {
    local body=${3:-}
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf '%s %s HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %s\r\n\r\n%s' \
        "$1" "$2" "${#body}" "$body" >&3
    sed '1,/^\r$/d' <&3
    exec 3<&-
}
