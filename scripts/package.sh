#!/usr/bin/env bash
# Builds the release and writes into dist/:
#   telvarix_<version>_<arch>.deb           the Debian package (CPack; dependencies from dpkg-shlibdeps)
#   telvarix-<version>-linux-<arch>.tar.gz  a portable program folder that runs where it is unpacked
#   SHA256SUMS                              of both
#   upgrade/                                with --key PRIVATE.pem: the portable folder's executables and
#                                           telvarix.inf signed by tarnvel-release, for an upgrade host
# and checks the package with lintian (an error fails the script).
#
#   ./scripts/package.sh [--key PRIVATE.pem] [--notes TEXT]
set -euo pipefail
cd "$(dirname "$0")/.."

key=
notes=
while [ $# -gt 0 ]; do
    case $1 in
        --key) key=$(realpath "$2"); shift 2 ;;
        --notes) notes=$2; shift 2 ;;
        *) echo "usage: scripts/package.sh [--key PRIVATE.pem] [--notes TEXT]" >&2; exit 2 ;;
    esac
done

scripts/install-deps.sh
build=build/release
# Hardening as Debian builds its own packages: read-only relocations, bound at load time.
cmake --preset release -DTARNVEL_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" >/dev/null
cmake --build "$build"

version=$(sed -n 's/^TARNVEL_VERSION:STRING=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
rm -rf dist
mkdir -p dist

# The Debian package.
(cd "$build" && cpack -G DEB -B "$PWD/cpack" >/dev/null)
mv "$build/cpack/telvarix_${version}_${arch}.deb" dist/
rm -rf "$build/cpack"

# The portable folder: the executables with the templates, their manifest and the deployment file
# beside them. Qt 6 comes from the system: DEPENDS lists the Debian packages it needs, the same
# list the Debian package's Depends field holds.
name=telvarix-${version}-linux-${arch}
stage=$build/portable/$name
rm -rf "$build/portable"
mkdir -p "$stage"
for program in telvarix telvarix-cli tarnvel-designer; do
    install -m 755 -s "$build/bin/$program" "$stage/"
done
install -m 644 config/telvarix.deploy.ini templates/*.fr5 templates/shipped-templates.txt "$stage/"
dpkg-deb -f "dist/telvarix_${version}_${arch}.deb" Depends | tr ',' '\n' | sed 's/^ *//' >"$stage/DEPENDS"
cat >"$stage/README" <<TEXT
Tarnvel print service ${version}, portable program folder.

Needs the Qt 6 libraries and the other Debian 12 packages listed in DEPENDS:
    sudo apt install \$(sed 's/ .*//; s/|.*//' DEPENDS)
Runs from this folder: the settings, the print journal and history and the templates stay here.
    ./telvarix                   the window
    ./telvarix-cli --help        the service without a desktop
TEXT
tar -C "$build/portable" --owner=0 --group=0 --numeric-owner -czf "dist/$name.tar.gz" "$name"

if [ -n "$key" ]; then
    "$build/bin/tarnvel-release" sign --key "$key" --version "$version" --notes "$notes" --out dist/upgrade \
        "$stage/telvarix" "$stage/telvarix-cli" "$stage/tarnvel-designer"
fi

(cd dist && sha256sum "telvarix_${version}_${arch}.deb" "$name.tar.gz" >SHA256SUMS)

echo "== lintian"
lintian --fail-on error "dist/telvarix_${version}_${arch}.deb"
ls -l dist
