#!/usr/bin/env bash
# Builds the libraries of the Windows program: Qt 6 (Core, Gui, Widgets, Test; the windows and
# offscreen platform plugins) and OpenSSL 3 (libcrypto), static, for x86_64-w64-mingw32, from
# Debian's own source packages (qt6-base, openssl) of the release this machine runs; and Google
# Benchmark (benchmark) for the benchmarks of the Windows build.
#
# The result is a prefix cached outside the work tree, in a folder named after the versions and
# a hash of the build recipe below (its options and the toolchain file):
# ${XDG_CACHE_HOME:-$HOME/.cache}/kiv-windows-deps/qt-<v>-openssl-<v>-<hash>. A second run finds
# it and does nothing; a changed option is built afresh, so a change of the recipe means a full
# rebuild: start it early, in the background. KIV_WINDOWS_DEPS=/path names a ready prefix instead
# (it is used as it is, never built into).
#
# Prints the prefix on its last line of standard output; progress goes to standard error.
# The first build takes about 40 minutes of two cores (qtbase is about 1,100 build steps).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

log() { echo "windows-deps: $*" >&2; }

if [ -n "${KIV_WINDOWS_DEPS:-}" ]; then
    if [ ! -f "$KIV_WINDOWS_DEPS/lib/cmake/Qt6/Qt6Config.cmake" ] ||
        [ ! -f "$KIV_WINDOWS_DEPS/lib/libcrypto.a" ]; then
        log "KIV_WINDOWS_DEPS=$KIV_WINDOWS_DEPS holds no Qt 6 and OpenSSL for Windows"
        exit 1
    fi
    echo "$KIV_WINDOWS_DEPS"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Source packages come from the mirror the machine already uses for binary packages.
ensure_deb_src() {
    if apt-get source --print-uris qt6-base >/dev/null 2>&1 &&
        apt-get source --print-uris openssl >/dev/null 2>&1; then
        return
    fi
    log "adding deb-src entries for the configured Debian mirror"
    local list=/etc/apt/sources.list.d/kiv-deb-src.sources
    local tmp
    tmp=$(mktemp)
    # Every deb822 stanza of the configured sources, as deb-src.
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        [ "$f" = "$list" ] && continue
        awk '/^Types:/ { print "Types: deb-src"; next } { print }' "$f" >>"$tmp"
        echo >>"$tmp"
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$tmp.list"
        if [ -s "$tmp.list" ]; then
            $SUDO install -m 644 "$tmp.list" /etc/apt/sources.list.d/kiv-deb-src.list
        fi
        rm -f "$tmp.list"
    fi
    if [ -s "$tmp" ]; then $SUDO install -m 644 "$tmp" "$list"; fi
    rm -f "$tmp"
    $SUDO apt-get update -qq
}

# Versions of a source package the configured sources offer, newest first (Debian versions).
source_versions() {
    local all v w newer
    all=$(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
    for v in $all; do
        newer=0
        for w in $all; do
            if dpkg --compare-versions "$w" gt "$v"; then newer=$((newer + 1)); fi
        done
        echo "$newer $v"
    done | sort -n | cut -d' ' -f2
}
upstream() { echo "$1" | sed 's/^[0-9]*://; s/-[^-]*$//; s/+dfsg.*//'; }

ensure_deb_src
CACHE_ROOT="${XDG_CACHE_HOME:-$HOME/.cache}/kiv-windows-deps"
WORK="$CACHE_ROOT/work"
mkdir -p "$WORK"
HOST=x86_64-w64-mingw32

# Unpacks the newest version of a source package whose files the mirror serves (a security
# update's source can lag behind its index). Prints "version folder".
fetch_source() {
    local pkg=$1 v dir
    for v in $(source_versions "$pkg"); do
        dir="$WORK/$pkg-$(upstream "$v")"
        if [ -f "$dir/.unpacked" ]; then
            echo "$(upstream "$v") $dir"
            return 0
        fi
        log "fetching the source of $pkg $v"
        rm -rf "$WORK/dl" && mkdir -p "$WORK/dl"
        if (cd "$WORK/dl" && apt-get source -qq --download-only "$pkg=$v" >&2); then
            rm -rf "$dir"
            dpkg-source --no-check -x "$WORK/dl/$(cd "$WORK/dl" && ls ./*.dsc | head -n1)" \
                "$dir" >&2
            touch "$dir/.unpacked"
            rm -rf "$WORK/dl"
            echo "$(upstream "$v") $dir"
            return 0
        fi
        log "$pkg $v: the mirror does not serve its files; trying the next version"
    done
    log "no version of the source package $pkg could be fetched"
    return 1
}

# >>> build recipe
# Everything between this line and the end-of-recipe line, with the toolchain file, names the
# cache (a hash of it is part of the prefix's name): any change of an option below is a full
# rebuild of about 40 minutes, made before the change lands. Start it early, in the background.
#
# What the program must never do on a shared PC shapes the options: it reads no file from a folder
# fixed at build time (another account may create that folder at the root of the drive) and loads
# no code at run time.
# - OpenSSL loads no configuration file by itself (no-autoload-config), has no DSO loader, engines
#   or provider modules, and carries OpenSSL's own Windows defaults (folders only administrators
#   can write) as its compiled-in folders instead of this machine's install prefix.
# - Qt is relocatable (no compiled-in prefix; the program points its paths into its own
#   resources). QLibrary stays: Qt 6.4 builds its input-method support (the Windows IME, which
#   Japanese input needs) only with it. Libraries loaded by name then come from the system folder
#   alone (the program narrows the search at start).
# - Every object of both maps its source and build folders out (-ffile-prefix-map), so no path of
#   this machine reaches the program.
OPENSSL_WINDOWS_DIRS=(
    'OPENSSLDIR=C:/Program Files/Common Files/SSL'
    'ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3'
    'MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules'
)
build_openssl() { # source folder, prefix
    local build="$WORK/openssl-build" bin="$WORK/bin"
    rm -rf "$build" && cp -a "$1" "$build"
    # OpenSSL records its compiler command line in the library: the compiler is named through a
    # wrapper that adds the prefix map, so the map's own folder is not recorded with it.
    mkdir -p "$bin"
    printf '#!/bin/sh\nexec %s-gcc-posix -ffile-prefix-map=%s=openssl "$@"\n' "$HOST" "$build" \
        >"$bin/$HOST-gcc-kiv"
    chmod +x "$bin/$HOST-gcc-kiv"
    (
        cd "$build"
        export PATH="$bin:$PATH"
        CC="$HOST-gcc-kiv" AR="$HOST-ar" RANLIB="$HOST-ranlib" RC="$HOST-windres" \
            ./Configure mingw64 no-shared no-tests no-module no-dso no-engine \
            no-autoload-config --prefix="$2" --libdir=lib >&2
        make -j"$(nproc)" build_libs "${OPENSSL_WINDOWS_DIRS[@]}" >&2
        make install_dev "${OPENSSL_WINDOWS_DIRS[@]}" >&2
    )
    rm -rf "$build"
}
# Qt's source with the fixes of scripts/windows-deps/qtbase-*.patch applied, in a copy (the
# unpacked source stays as Debian ships it):
# - qtbase-gdi-font-without-outlines: GDI's font engine read garbage outline metrics of a font
#   that has none (a colour font of bitmaps, such as Noto Color Emoji) and crashed at the first
#   text that fell back to it.
build_qt() { # source folder, prefix
    local build="$WORK/qt-build" src="$WORK/qt-src" patch
    rm -rf "$src" && cp -a "$1" "$src"
    for patch in "$ROOT"/scripts/windows-deps/qtbase-*.patch; do
        patch -d "$src" -p1 --no-backup-if-mismatch <"$patch" >&2
    done
    local map="-ffile-prefix-map=$src=qtbase -ffile-prefix-map=$build=qtbase-build"
    rm -rf "$build"
    cmake -S "$src" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" \
        -DCMAKE_C_FLAGS="$map" -DCMAKE_CXX_FLAGS="$map" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
        -DFEATURE_static_runtime=ON -DFEATURE_relocatable=ON \
        -DFEATURE_tabletevent=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF \
        -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_harfbuzz=ON \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
        -DFEATURE_png=ON -DFEATURE_system_png=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
        -DFEATURE_openssl=OFF -DINPUT_openssl=no >&2
    cmake --build "$build" --parallel "$(nproc)" >&2
    cmake --install "$build" >&2
    rm -rf "$build" "$src"
}
# zxing-cpp, the QR reader of the entry dialog: the readers only, as a static library.
build_zxing() { # source folder, prefix
    local build="$WORK/zxing-build"
    rm -rf "$build"
    cmake -S "$1" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" \
        -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$1=zxing-cpp -ffile-prefix-map=$build=zxing-build" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_READERS=ON -DBUILD_WRITERS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_BLACKBOX_TESTS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYTHON_MODULE=OFF \
        -DBUILD_DEPENDENCIES=LOCAL >&2
    cmake --build "$build" --parallel "$(nproc)" >&2
    cmake --install "$build" >&2
    rm -rf "$build"
}
# Google Benchmark, for the benchmarks of the Windows build (never linked into the program).
build_benchmark() { # source folder, prefix, version
    # The library's feature checks run test programs, which a cross build cannot: the two that
    # mingw-w64 has are given (a variable of that name, whatever its value, counts as present; the
    # POSIX regex checks fail to compile there by themselves), and its version, which it reads
    # from git, is the source package's.
    local build="$WORK/benchmark-build"
    rm -rf "$build"
    cmake -S "$1" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" \
        -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$1=benchmark" \
        -DGIT_VERSION="$3" -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF \
        -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
        -DBENCHMARK_ENABLE_LTO=OFF -DBENCHMARK_INSTALL_DOCS=OFF \
        -DHAVE_STD_REGEX=ON -DHAVE_STEADY_CLOCK=ON >&2
    cmake --build "$build" --parallel "$(nproc)" >&2
    cmake --install "$build" >&2
    rm -rf "$build"
}
# <<< build recipe
RECIPE_HASH=$(
    {
        sed -n '/^# >>> build recipe$/,/^# <<< build recipe$/p' "$ROOT/scripts/windows-deps.sh"
        cat "$ROOT/cmake/mingw-w64-x86_64.cmake" "$ROOT"/scripts/windows-deps/*.patch
    } | sha256sum | cut -c1-12
)

# A finished prefix for the newest Qt offered, built by this recipe, is used without touching
# the network.
QT_VERSION=$(upstream "$(source_versions qt6-base | head -n1)")
if [ -z "$QT_VERSION" ]; then
    log "the source package qt6-base is not available"
    exit 1
fi
for done_marker in $(ls -d "$CACHE_ROOT/qt-$QT_VERSION-openssl-"*"-$RECIPE_HASH"/.complete \
    2>/dev/null | sort -rV); do
    PREFIX=$(dirname "$done_marker")
    log "cached: $PREFIX"
    echo "$PREFIX"
    exit 0
done

started=$SECONDS
for tool in "$HOST-gcc-posix" "$HOST-g++-posix" "$HOST-windres" ninja cmake perl make; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        log "$tool is missing (scripts/install-deps.sh installs it)"
        exit 1
    fi
done

read -r OPENSSL_VERSION openssl_src < <(fetch_source openssl)
read -r QT_VERSION qt_src < <(fetch_source qt6-base)
read -r BENCHMARK_VERSION benchmark_src < <(fetch_source benchmark)
read -r ZXING_VERSION zxing_src < <(fetch_source zxing-cpp)
if [ -z "${openssl_src:-}" ] || [ -z "${qt_src:-}" ] || [ -z "${benchmark_src:-}" ] ||
    [ -z "${zxing_src:-}" ]; then exit 1; fi
PREFIX="$CACHE_ROOT/qt-$QT_VERSION-openssl-$OPENSSL_VERSION-$RECIPE_HASH"
mkdir -p "$PREFIX"

if [ ! -f "$PREFIX/lib/libcrypto.a" ]; then
    log "building OpenSSL $OPENSSL_VERSION for $HOST"
    build_openssl "$openssl_src" "$PREFIX"
    log "OpenSSL done after $((SECONDS - started)) s"
fi
if [ ! -f "$PREFIX/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    log "building Qt $QT_VERSION for $HOST (about 1,100 steps)"
    build_qt "$qt_src" "$PREFIX"
    log "Qt done after $((SECONDS - started)) s"
fi

if [ ! -f "$PREFIX/lib/cmake/ZXing/ZXingConfig.cmake" ]; then
    log "building zxing-cpp $ZXING_VERSION for $HOST"
    build_zxing "$zxing_src" "$PREFIX"
fi
if [ ! -f "$PREFIX/lib/cmake/benchmark/benchmarkConfig.cmake" ]; then
    log "building Google Benchmark for $HOST"
    build_benchmark "$benchmark_src" "$PREFIX" "$BENCHMARK_VERSION"
fi

touch "$PREFIX/.complete"
log "ready in $((SECONDS - started)) s: $PREFIX"
echo "$PREFIX"
