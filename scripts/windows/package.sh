#!/usr/bin/env bash
# The Windows setup program and the portable archive, from the Windows build (scripts/windows/build.sh):
#   build/windows/packages/telvarix-VERSION-setup.exe          (NSIS: Program Files, Start menu,
#                                                                uninstaller, optional autostart, /S)
#   build/windows/packages/telvarix-VERSION-windows-x64.zip    (portable: everything beside the .exe)
#   build/windows/packages/SHA256SUMS
#   build/windows/packages/upgrade/  with --key PRIVATE.pem: the three .exe and their signed
#                                     telvarix.inf (tarnvel-release of a Linux build), for an upgrade host
#   scripts/windows/package.sh [--key PRIVATE.pem [--notes TEXT]]
set -euo pipefail
cd "$(dirname "$0")/../.."
key=
notes="Tarnvel打印服务 Windows"
while [ $# -gt 0 ]; do
    case "$1" in
        --key) key=$(realpath "$2"); shift 2 ;;
        --notes) notes=$2; shift 2 ;;
        *) echo "usage: scripts/windows/package.sh [--key PRIVATE.pem [--notes TEXT]]" >&2; exit 2 ;;
    esac
done
build=build/windows
[ -f "$build/CMakeCache.txt" ] || { echo "package: build the Windows programs first (scripts/windows/build.sh)" >&2; exit 1; }
version=$(sed -n 's/^TARNVEL_VERSION:STRING=//p' "$build/CMakeCache.txt")
out=$build/packages
rm -rf "$out"
mkdir -p "$out"

(cd "$build" && cpack -G NSIS -B "$PWD/packages/cpack" >/dev/null) || {
    echo "package: CPack's NSIS generator failed, see $build/packages/cpack/_CPack_Packages" >&2; exit 1; }
mv "$out/cpack/telvarix-$version-setup.exe" "$out/"
rm -rf "$out/cpack"

# The portable copy: the programs, their DLLs and plugins, the templates and the deployment file.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
portable=$stage/telvarix-$version
mkdir -p "$portable"
bin=$build/bin
cp "$bin"/telvarix.exe "$bin"/telvarix-cli.exe "$bin"/tarnvel-designer.exe "$bin"/*.dll "$bin"/qt.conf \
    "$bin"/telvarix.deploy.ini "$bin"/prt_*.fr5 "$bin"/prth_*.fr5 "$portable/"
for kind in platforms styles imageformats translations; do cp -r "$bin/$kind" "$portable/"; done
x86_64-w64-mingw32-strip "$portable"/*.exe
(cd "$stage" && zip -qr -X "$OLDPWD/$out/telvarix-$version-windows-x64.zip" "telvarix-$version")

if [ -n "$key" ]; then
    release=
    for candidate in build/release/bin build/dev/bin build/asan/bin; do
        [ -x "$candidate/tarnvel-release" ] && { release=$candidate/tarnvel-release; break; }
    done
    [ -n "$release" ] || { echo "package: --key needs a Linux build's tarnvel-release" >&2; exit 1; }
    "$release" sign --key "$key" --version "$version" --notes "$notes" --out "$out/upgrade" \
        "$portable/telvarix.exe" "$portable/telvarix-cli.exe" "$portable/tarnvel-designer.exe" >/dev/null
fi

(cd "$out" && sha256sum "telvarix-$version-setup.exe" "telvarix-$version-windows-x64.zip" > SHA256SUMS)
ls -l "$out"
