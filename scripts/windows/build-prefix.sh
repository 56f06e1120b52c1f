#!/usr/bin/env bash
# From Debian 12 (bookworm, x86-64) as root to a cross prefix for x86_64-w64-mingw32:
# Qt 6.4 qtbase (Core, Gui, Widgets, PrintSupport, Test), zlib, OpenSSL 3, curl (Schannel),
# zint, HarfBuzz with hb-subset, libdeflate, SQLite 3, nlohmann-json, cpp-httplib, GoogleTest,
# all from Debian's source packages, plus the mingw runtime DLLs.
#
#   build-prefix.sh WORKDIR               (XPREFIX default /opt/tarnvel-win64: Qt's files and the
#                                          .pc files name that path, so the archive unpacks there)
#   JOBS=6 STAGES="deps sources qt ..."    (default: every stage, in order)
#
# scripts/windows/prefix.sh runs it when no ready prefix made from SOURCES.txt is at hand. The
# source package versions are those of SOURCES.txt beside this file; one the archive no longer
# has is replaced by the release's current one, with a warning (the prefix then differs).
# Each stage writes its wall time to WORKDIR/logs/times.txt and its output to WORKDIR/logs/<stage>.log;
# the last one packs the prefix as WORKDIR/prefix.tar.xz with SHA256SUMS and SOURCES.txt.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
W=${1:?usage: build-prefix.sh WORKDIR}
JOBS=${JOBS:-6}
P=${XPREFIX:-/opt/tarnvel-win64}
SRC=$W/src
B=$W/build
LOGS=$W/logs
HOST=x86_64-w64-mingw32
export XPREFIX=$P
export PKG_CONFIG_LIBDIR=$P/lib/pkgconfig
export PKG_CONFIG_SYSROOT_DIR=
mkdir -p "$W" "$SRC" "$B" "$LOGS" "$P"
TC=$W/mingw64.cmake

ALL_STAGES="deps sources toolchain qt zlib openssl curl zint harfbuzz libdeflate sqlite json httplib gtest runtime archive"
STAGES=${STAGES:-$ALL_STAGES}

stage() { # name function
    local name=$1; shift
    case " $STAGES " in *" $name "*) ;; *) return 0 ;; esac
    local t0 t1
    t0=$(date +%s.%N)
    echo "== $name"
    local rc
    set +e
    ( set -e; "$@" ) > "$LOGS/$name.log" 2>&1
    rc=$?
    set -e
    if [ $rc -ne 0 ]; then
        echo "stage $name FAILED, see $LOGS/$name.log" >&2
        tail -20 "$LOGS/$name.log" >&2
        exit 1
    fi
    t1=$(date +%s.%N)
    printf '%-12s %8.1f s\n' "$name" "$(echo "$t1 - $t0" | bc)" | tee -a "$LOGS/times.txt"
}

s_deps() {
    # The cross compilers, Wine and NSIS (the project's list), and what building the sources needs.
    "$HERE"/install-deps.sh
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends cmake ninja-build make perl tcl bc xz-utils dpkg-dev \
        qt6-base-dev qt6-base-dev-tools qt6-base-private-dev pkg-config ca-certificates
}

debsrc_list() { # the system's entries of the Debian archive (not its security archive), as deb-src
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /debian-archive-keyring/ && !/debian-security/ { sub(/Types: deb\n/, "Types: deb-src\n"); print }' "$f"
    done
    if [ -f /etc/apt/sources.list ]; then
        awk '$1 == "deb" && $2 ~ /\/debian\/?$/ { $1 = "deb-src"; print }' /etc/apt/sources.list
    fi
}

s_sources() {
    # A source list of our own, so the system's apt lists stay as they are.
    local A=$W/apt
    mkdir -p "$A/lists/partial" "$A/etc/parts" "$SRC"
    debsrc_list > "$A/etc/parts/src.sources"
    grep -q . "$A/etc/parts/src.sources" || { echo "no Debian archive in the apt sources" >&2; exit 1; }
    # A one-line-style entry goes into a .list file of its own.
    if grep -q '^deb-src ' "$A/etc/parts/src.sources"; then
        grep '^deb-src ' "$A/etc/parts/src.sources" > "$A/etc/parts/src.list"
        sed -i '/^deb-src /d' "$A/etc/parts/src.sources"
    fi
    local APT="-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts=$A/etc/parts -o Dir::State::Lists=$A/lists -o Debug::NoLocking=1"
    apt-get $APT update
    cd "$SRC"
    local line pkg ver
    while read -r line; do
        [ -n "$line" ] || continue
        pkg=${line%%_*}; ver=${line#*_}
        if ! apt-get $APT source --download-only "$pkg=$ver"; then
            echo "WARNING: $pkg $ver is gone from the archive, taking the release's current one" >&2
            apt-get $APT source --download-only "$pkg"
        fi
    done < "$HERE/SOURCES.txt"
    for d in *.dsc; do
        dir=$(dpkg-source --no-check -x "$d" | sed -n 's/.*extracting .* in \(.*\)$/\1/p')
        echo "unpacked $d ${dir}"
    done
}

s_toolchain() {
    cat > "$TC" <<'X'
# CMake toolchain: x86_64-w64-mingw32 (POSIX threads) with the cross prefix XPREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${TOOLCHAIN_PREFIX}-windres)
if(NOT DEFINED XPREFIX)
  set(XPREFIX $ENV{XPREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX} ${XPREFIX})
list(APPEND CMAKE_PREFIX_PATH ${XPREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${XPREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
X
}

cm() { # srcdir builddir cmake-args...
    local s=$1 b=$2; shift 2
    rm -rf "$b"
    cmake -G Ninja -S "$s" -B "$b" -DCMAKE_TOOLCHAIN_FILE="$TC" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$P" "$@"
    cmake --build "$b" -j "$JOBS"
    cmake --install "$b"
}

s_qt() {
    local b=$B/qtbase
    rm -rf "$b"; mkdir -p "$b"; cd "$b"
    "$SRC"/qt6-base-6.4.2+dfsg/configure -xplatform win32-g++ -qt-host-path /usr -prefix "$P" \
        -release -shared -nomake examples -nomake tests \
        -no-opengl -no-dbus -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent \
        -no-feature-tabletevent -no-feature-vulkan \
        -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre \
        -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TC" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    cmake --build . --parallel "$JOBS"
    cmake --install .
}

s_zlib() {
    # Debian's +dfsg tarball drops win32/, whose version resource the CMake build compiles: an
    # empty one stands in.
    rm -rf "$B"/zlib-src; cp -a "$SRC"/zlib-1.2.13.dfsg "$B"/zlib-src
    mkdir -p "$B"/zlib-src/win32; printf '1 VERSIONINFO\nFILEVERSION 1,2,13,0\nBEGIN\nEND\n' > "$B"/zlib-src/win32/zlib1.rc
    cm "$B"/zlib-src "$B"/zlib
}

s_openssl() {
    local b=$B/openssl
    rm -rf "$b"; cp -a "$SRC"/openssl-3.0.20 "$b"; cd "$b"
    ./Configure mingw64 --cross-compile-prefix=$HOST- --prefix="$P" --libdir=lib \
        shared no-tests
    make -j "$JOBS" build_libs
    make install_dev install_runtime_libs
}

s_curl() {
    cm "$SRC"/curl-7.88.1 "$B"/curl -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=ON -DBUILD_TESTING=OFF -DBUILD_CURL_EXE=OFF \
        -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF -DCURL_ZLIB=ON
}

s_zint() {
    cm "$SRC"/zint-2.11.1 "$B"/zint -DZINT_USE_PNG=OFF -DZINT_USE_QT=OFF -DZINT_STATIC=OFF
}

s_harfbuzz() {
    # Shared: as static archives, libharfbuzz.a (one unity object) and libharfbuzz-subset.a define
    # the same internal symbols twice and a program linking both fails.
    cm "$SRC"/harfbuzz-6.0.0+dfsg "$B"/harfbuzz -DBUILD_SHARED_LIBS=ON -DHB_BUILD_SUBSET=ON \
        -DHB_HAVE_FREETYPE=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_UTILS=OFF \
        -DHB_BUILD_TESTS=OFF
    # Its install rule names only the import library of harfbuzz-subset, not the DLL.
    install -m755 "$B"/harfbuzz/libharfbuzz-subset.dll "$P/bin"
}

s_libdeflate() {
    local b=$B/libdeflate
    rm -rf "$b"; cp -a "$SRC"/libdeflate-1.14 "$b"; cd "$b"
    make -j "$JOBS" CC=$HOST-gcc-posix AR=$HOST-ar PREFIX="$P" libdeflate.dll libdeflatestatic.lib
    install -d "$P/lib/pkgconfig" "$P/include" "$P/bin"
    install -m644 libdeflate.h "$P/include"
    install -m755 libdeflate.dll "$P/bin"
    install -m644 libdeflate.lib "$P/lib/libdeflate.dll.a"
    sed -e "s|@PREFIX@|$P|" -e "s|@LIBDIR@|$P/lib|" -e "s|@INCDIR@|$P/include|" -e "s|@VERSION@|1.14|" \
        libdeflate.pc.in > "$P/lib/pkgconfig/libdeflate.pc"
}

s_sqlite() {
    # The amalgamation is made on the build machine (needs tclsh), then compiled as a DLL.
    local b=$B/sqlite
    rm -rf "$b"; mkdir -p "$b"; cd "$b"
    "$SRC"/sqlite3-3.40.1/configure --disable-tcl >/dev/null
    make sqlite3.c sqlite3.h
    $HOST-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5 -shared sqlite3.c -o sqlite3.dll \
        -Wl,--out-implib,libsqlite3.dll.a
    install -d "$P/bin" "$P/lib/pkgconfig" "$P/include"
    install -m755 sqlite3.dll "$P/bin"; install -m644 libsqlite3.dll.a "$P/lib"
    install -m644 sqlite3.h "$SRC"/sqlite3-3.40.1/src/sqlite3ext.h "$P/include" 2>/dev/null || install -m644 sqlite3.h "$P/include"
    printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\nName: SQLite\nDescription: SQL database engine\nVersion: 3.40.1\nLibs: -L${libdir} -lsqlite3\nCflags: -I${includedir}\n' "$P" > "$P/lib/pkgconfig/sqlite3.pc"
}

s_json() {
    cm "$SRC"/nlohmann-json3-3.11.2 "$B"/json -DJSON_BuildTests=OFF -DJSON_Install=ON
}

s_httplib() {
    # Header only (the Debian package builds it split; the project needs only its header and a .pc).
    install -d "$P/include" "$P/lib/pkgconfig"
    install -m644 "$SRC"/cpp-httplib-0.11.4+ds/httplib.h "$P/include"
    printf 'prefix=%s\nincludedir=${prefix}/include\nName: cpp-httplib\nDescription: A C++ HTTP/HTTPS server and client library\nVersion: 0.11.4\nCflags: -I${includedir}\nLibs: -lws2_32 -lcrypt32\n' "$P" > "$P/lib/pkgconfig/cpp-httplib.pc"
}

s_gtest() {
    cm "$SRC"/googletest-1.12.1 "$B"/gtest -DBUILD_SHARED_LIBS=OFF -Dgtest_force_shared_crt=ON
}

s_runtime() {
    # The C/C++ runtime DLLs of the POSIX-thread mingw compiler, beside Qt's.
    local gccdir
    gccdir=$(dirname "$($HOST-g++-posix -print-libgcc-file-name)")
    install -d "$P/bin"
    cp -v "$gccdir"/libstdc++-6.dll "$gccdir"/libgcc_s_seh-1.dll /usr/$HOST/lib/libwinpthread-1.dll "$P/bin/"
}

s_archive() {
    # The prefix as one file, for carrying it to another machine instead of building it there.
    # Its paths are absolute (Qt's CMake files, the .pc files): unpack it at the same place.
    tar -C "$(dirname "$P")" -cf - "$(basename "$P")" | xz -T "$JOBS" -6 > "$W/prefix.tar.xz"
    (cd "$W" && sha256sum prefix.tar.xz > SHA256SUMS)
    cp "$HERE/SOURCES.txt" "$W/"
    ls -l "$W/prefix.tar.xz"
}

T0=$(date +%s)
for s in $ALL_STAGES; do stage "$s" "s_$s"; done
T1=$(date +%s)
echo "total $((T1 - T0)) s" | tee -a "$LOGS/times.txt"
du -sh "$P" | tee -a "$LOGS/times.txt"
