#!/usr/bin/env bash
# Cross-builds the host's picture libraries for a Windows target with mingw-w64, from Debian's
# source packages at the very versions of the native -dev packages installed, so that both hosts
# run the same code. Static libraries only, without the libraries' tools, tests or documents.
# The result is cached outside the build folders, keyed by the target, the versions and this
# script, so a second build (or a fresh build folder) does not rebuild them. Prints the prefix
# (with include/ and lib/) on its last line.
# Usage: scripts/cross-libs.sh TRIPLET   (x86_64-w64-mingw32 or i686-w64-mingw32)
# Needs deb-src entries in apt's sources (scripts/setup.sh test adds them) and dpkg-dev.
set -euo pipefail
triplet=${1:?usage: scripts/cross-libs.sh TRIPLET}
here=$(cd "$(dirname "$0")" && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/button
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4

# Native -dev package and the source package it comes from, in build order (zlib first: libpng
# and libtiff link it; libjpeg before libtiff).
packages=(zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libtiff-dev)
versions=""
for p in "${packages[@]}"; do
    line=$(dpkg-query -W -f='${source:Package}=${source:Version}' "$p" 2>/dev/null) || {
        echo "cross-libs: $p is not installed (scripts/setup.sh test installs it)" >&2
        exit 1
    }
    versions+="$line "
done
key=$( (echo "$triplet $versions" && cat "$0") | sha256sum | cut -c1-16)
prefix=$cache/$triplet/$key
if [ -f "$prefix/done" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache/$triplet"
exec 9>"$cache/$triplet/lock"
flock 9
if [ -f "$prefix/done" ]; then  # built by another run while this one waited
    echo "$prefix"
    exit 0
fi
echo "cross-libs: building ${versions% } for $triplet in $prefix" >&2
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The versions of SOURCE that apt knows, newest first, with the same upstream version as VERSION
# and no newer than it: VERSION itself first. Debian's security archive serves no source
# packages here, so a security update's source may be missing; the newest point release of the
# same upstream version is then the nearest source to be had.
candidates() {  # candidates SOURCE VERSION
    local upstream=${2#*:}
    upstream=${upstream%-*}
    echo "$2"
    apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | while read -r v; do
        local u=${v#*:}
        u=${u%-*}
        if [ "$u" = "$upstream" ] && dpkg --compare-versions "$v" lt "$2"; then echo "$v"; fi
    done | sort -r -V
}

# Unpacks a source package (Debian's patches applied) into $work/NAME and prints the folder.
unpack() {  # unpack SOURCE=VERSION
    local source=${1%%=*} version=${1#*=} store="" v
    for v in $(candidates "$source" "$version"); do
        store=$cache/sources/$source-${v//:/_}
        [ -f "$store/done" ] && break
        rm -rf "$store"
        mkdir -p "$store"
        if (cd "$store" && apt-get source -qq --download-only "$source=$v" >/dev/null 2>&1); then
            touch "$store/done"
            break
        fi
        rm -rf "$store"
        store=""
    done
    if [ -z "$store" ]; then
        echo "cross-libs: no source of $source $version to be had (deb-src entries set up?)" >&2
        exit 1
    fi
    [ "$v" = "$version" ] || echo "cross-libs: $source $version has no source here; using $v" >&2
    (cd "$work" && dpkg-source -x "$store"/*.dsc "$source" >/dev/null 2>&1)
    echo "$work/$source"
}

cc=$triplet-gcc-posix
cxx=$triplet-g++-posix
command -v "$cc" >/dev/null || { cc=$triplet-gcc; cxx=$triplet-g++; }
ar=$triplet-ar
flags="-O2"
# 32-bit x86 would do floating point on the x87 unit, whose extra precision changes what the
# encoders' cost estimates pick (libwebp's lossless encoder gave other bytes); with SSE2, as on
# x86-64 and as cmake/mingw-w64-i686.cmake sets for our own code, every build computes alike.
[ "${triplet%%-*}" != i686 ] || flags+=" -msse2 -mfpmath=sse"
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_SYSTEM_NAME=Windows
    -DCMAKE_SYSTEM_PROCESSOR="${triplet%%-*}" -DCMAKE_C_COMPILER="$cc"
    -DCMAKE_CXX_COMPILER="$cxx"
    -DCMAKE_RC_COMPILER="$triplet-windres" -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/$triplet"
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$flags")

# Compiles the named C files of a folder into one static library.
archive() {  # archive DIR LIBRARY FILES...
    local dir=$1 library=$2
    shift 2
    (cd "$dir" && printf '%s\n' "$@" | xargs -P $jobs -I{} "$cc" $flags -I. -c {} &&
        "$ar" rcs "$prefix/lib/$library" "${@/%.c/.o}")
}

read -r -a sources <<<"$versions"

# zlib: its own library sources, no examples.
dir=$(unpack "${sources[0]}")
archive "$dir" libz.a adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c \
    gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
cp "$dir"/zlib.h "$dir"/zconf.h "$prefix/include/"

# libpng: the library sources with the configuration its authors ship prebuilt.
dir=$(unpack "${sources[1]}")
cp "$dir/scripts/pnglibconf.h.prebuilt" "$dir/pnglibconf.h"
flags="$flags -I$prefix/include" archive "$dir" libpng.a png.c pngerror.c pngget.c pngmem.c \
    pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c \
    pngwtran.c pngwutil.c
cp "$dir"/png.h "$dir"/pngconf.h "$dir"/pnglibconf.h "$prefix/include/"

# libjpeg-turbo: the static libjpeg alone. Without its SIMD code, which needs nasm: its
# accurate integer DCT and colour conversion give the same bytes with SIMD and without, which
# the host parity check confirms on every run.
dir=$(unpack "${sources[2]}")
cmake -Wno-dev -S "$dir" -B "$work/jpeg-build" "${cmake_common[@]}" -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_SIMD=0 -DWITH_TURBOJPEG=0 -DWITH_JAVA=0 >/dev/null
cmake --build "$work/jpeg-build" -j $jobs --target jpeg-static >/dev/null
cp "$work/jpeg-build/libjpeg.a" "$prefix/lib/"
cp "$work/jpeg-build/jconfig.h" "$dir/jpeglib.h" "$dir/jmorecfg.h" "$dir/jerror.h" \
    "$prefix/include/"

# giflib: the decoder and its allocation and error helpers.
dir=$(unpack "${sources[3]}")
archive "$dir" libgif.a dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_hash.c \
    openbsd-reallocarray.c
cp "$dir/gif_lib.h" "$prefix/include/"

# libwebp: the codec, the container (mux and demux) and the shared helpers.
dir=$(unpack "${sources[4]}")
cmake -S "$dir" -B "$work/webp-build" "${cmake_common[@]}" -DWEBP_BUILD_ANIM_UTILS=OFF \
    -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
    -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
    -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON >/dev/null
cmake --build "$work/webp-build" -j $jobs --target webp webpdemux libwebpmux >/dev/null
cp "$work"/webp-build/libwebp.a "$work"/webp-build/libwebpdemux.a "$work"/webp-build/libwebpmux.a \
    "$work"/webp-build/libsharpyuv.a "$prefix/lib/" 2>/dev/null ||
    cp "$work"/webp-build/libwebp.a "$work"/webp-build/libwebpdemux.a \
        "$work"/webp-build/libwebpmux.a "$prefix/lib/"
mkdir -p "$prefix/include/webp"
cp "$dir"/src/webp/*.h "$prefix/include/webp/"

# libtiff: with zlib and libjpeg only; the host writes LZW, which is libtiff's own code.
dir=$(unpack "${sources[5]}")
cmake -S "$dir" -B "$work/tiff-build" "${cmake_common[@]}" -Dtiff-tools=OFF -Dtiff-tests=OFF \
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-deprecated=OFF -Dcxx=OFF -Dzlib=ON -Djpeg=ON \
    -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF \
    -Dpixarlog=OFF -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" >/dev/null
cmake --build "$work/tiff-build" -j $jobs --target tiff >/dev/null
cp "$work/tiff-build/libtiff/libtiff.a" "$prefix/lib/"
cp "$dir"/libtiff/tiff.h "$dir"/libtiff/tiffio.h "$dir"/libtiff/tiffvers.h \
    "$work"/tiff-build/libtiff/tiffconf.h "$prefix/include/"

echo "$versions" >"$prefix/versions"
touch "$prefix/done"
echo "$prefix"
