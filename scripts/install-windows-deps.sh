#!/usr/bin/env bash
# Installs what the Windows x64 build needs and skips what is there: Debian's
# MinGW-w64 cross toolchain, Wine (to run the Windows programs and tests), NSIS (the
# installer), MinGW zlib, and static Windows builds of libpng, libjpeg-turbo, FLAC,
# libogg, libvorbis and GoogleTest cross-built from Debian's own source packages.
#
# The libraries go to VESK_WINDOWS_PREFIX (default /opt/vesk-windows), one stamp
# per library and version; their sources are fetched with `apt-get source` into a
# scratch folder that is removed afterwards, never into the work tree.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
prefix=${VESK_WINDOWS_PREFIX:-/opt/vesk-windows}
jobs=${JOBS:-$(nproc)}
toolchain="$here/cmake/mingw-w64-x86_64.cmake"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

packages=(
    cmake ninja-build pkg-config dpkg-dev
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    wine wine64 nsis
    libgtest-dev xvfb xauth
)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "install-windows-deps: installing ${missing[*]}"
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian source package, its build system's options for a static Windows library.
libraries=(
    "libogg|-DBUILD_SHARED_LIBS=OFF -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF"
    "libvorbis|-DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF"
    "flac|-DBUILD_SHARED_LIBS=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF"
    "libpng1.6|-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF"
    "libjpeg-turbo|-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF"
)

source_version() {
    apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }'
}

# apt-get source needs deb-src entries; add them beside the machine's deb entries.
ensure_deb_src() {
    if [ -n "$(source_version libogg)" ]; then
        return
    fi
    local list=/etc/apt/sources.list.d/vesk-deb-src.sources
    if [ ! -f "$list" ]; then
        echo "install-windows-deps: adding deb-src entries in $list"
        local entries=""
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] && [ "$f" != "$list" ] || continue
            entries+=$(sed -n '/^Types:/,/^$/p' "$f" | sed 's/^Types:.*/Types: deb-src/')$'\n\n'
        done
        if [ -f /etc/apt/sources.list ]; then
            while read -r type rest; do
                if [ "$type" = "deb" ]; then
                    uri=$(echo "$rest" | sed 's/^\[[^]]*\] *//' | awk '{print $1}')
                    suite=$(echo "$rest" | sed 's/^\[[^]]*\] *//' | awk '{print $2}')
                    comps=$(echo "$rest" | sed 's/^\[[^]]*\] *//' | cut -d' ' -f3-)
                    entries+="Types: deb-src"$'\n'"URIs: $uri"$'\n'"Suites: $suite"$'\n'"Components: $comps"$'\n\n'
                fi
            done < /etc/apt/sources.list
        fi
        printf '%s' "$entries" | $sudo tee "$list" > /dev/null
    fi
    $sudo apt-get update -q
}

build_library() {
    local name=$1 options=$2 version=$3 scratch
    scratch=$(mktemp -d)
    (
        cd "$scratch"
        apt-get source -q --only-source "$name=$version" > fetch.log 2>&1 || { cat fetch.log; exit 1; }
        src=$(find . -mindepth 1 -maxdepth 1 -type d | head -n 1)
        prepare_source "$name" "$src"
        # shellcheck disable=SC2086
        cmake -S "$src" -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVESK_WINDOWS_PREFIX="$prefix" \
            -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DCMAKE_POSITION_INDEPENDENT_CODE=ON $options > configure.log 2>&1 || { cat configure.log; exit 1; }
        cmake --build build -j "$jobs" > build.log 2>&1 || { tail -n 60 build.log; exit 1; }
        $sudo cmake --install build > install.log 2>&1 || { cat install.log; exit 1; }
        finish_library "$name" "$src"
    )
    rm -rf "$scratch"
}

# Source changes a library needs before it builds for static MinGW use.
prepare_source() {
    local name=$1 src=$2
    case $name in
        libjpeg-turbo)
            # The Windows configuration declares `boolean` only when Windows' RPC
            # header has not; JUCE reads the library inside a namespace of its own,
            # where that global declaration does not count, so declare it always.
            sed -i '/^#ifndef __RPCNDR_H__/,/^#endif/{/^#/d}' "$src/win/jconfig.h.in"
            ;;
    esac
}

finish_library() {
    local name=$1 src=$2
    case $name in
        libjpeg-turbo)
            # JUCE's JPEG reader includes the library's internal header too.
            $sudo install -m 644 "$src/jpegint.h" "$prefix/include/"
            ;;
    esac
}

$sudo mkdir -p "$prefix/stamps"
for entry in "${libraries[@]}"; do
    name=${entry%%|*}
    options=${entry#*|}
    if compgen -G "$prefix/stamps/$name-*" > /dev/null; then
        continue
    fi
    ensure_deb_src
    version=$(source_version "$name")
    echo "install-windows-deps: cross-building $name $version into $prefix"
    build_library "$name" "$options" "$version"
    $sudo touch "$prefix/stamps/$name-$version"
done

# GoogleTest for the Windows test programs, from the source that libgtest-dev ships.
gtest_version=$(dpkg-query -W -f='${Version}' libgtest-dev)
if [ ! -f "$prefix/stamps/googletest-$gtest_version" ]; then
    echo "install-windows-deps: cross-building GoogleTest $gtest_version into $prefix"
    scratch=$(mktemp -d)
    cmake -S /usr/src/googletest -B "$scratch" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVESK_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF > "$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; exit 1; }
    cmake --build "$scratch" -j "$jobs" > "$scratch/build.log" 2>&1 || { tail -n 60 "$scratch/build.log"; exit 1; }
    $sudo cmake --install "$scratch" > /dev/null
    rm -rf "$scratch"
    $sudo touch "$prefix/stamps/googletest-$gtest_version"
fi
echo "install-windows-deps: toolchain, Wine, NSIS and libraries in place ($prefix)"
