# Sourced by the install scripts: `sudo_cmd` (empty as root, else `sudo -n`) and
# `install_packages PACKAGE...`, which installs those of the packages that are missing, quietly,
# printing apt's output only when it fails.

if [ "$(id -u)" -eq 0 ]; then
    sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo -n)
else
    echo "install-deps: run as root or install sudo" >&2
    exit 1
fi

install_packages() {
    local missing=() p apt_log
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    apt_log=$(mktemp)
    if ! { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
           "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$apt_log" 2>&1; then
        cat "$apt_log" >&2
        rm -f "$apt_log"
        echo "install-deps: installing ${missing[*]} failed" >&2
        exit 1
    fi
    rm -f "$apt_log"
}
