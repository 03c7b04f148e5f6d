#!/usr/bin/env bash
# Cross-builds the host's outside libraries for a Windows target with mingw-w64 or for
# WebAssembly with Emscripten, from Debian's source packages at the very versions of the native
# -dev packages installed, so that every host runs the same code. Static libraries only, without
# the libraries' tools, tests or documents.
#
# Each library is built and cached on its own, outside the build folders, under
#   ${XDG_CACHE_HOME:-~/.cache}/button/TARGET/NAME-VERSION-KEY/{include,lib}
# where KEY covers the target, the version of the library's installed -dev package, its recipe
# below, the shared toolchain code and the keys of the libraries it is built against: a new
# library, or a new version of one, rebuilds only itself and what is built against it. The
# libraries asked for are then gathered (as links) into one prefix, TARGET/set-KEY, whose path is
# printed on the last line. Sources are kept in ${XDG_CACHE_HOME:-~/.cache}/button/sources/.
#
# Usage: scripts/cross-libs.sh TARGET [LIBRARY...]
#   TARGET   x86_64-w64-mingw32, i686-w64-mingw32 or wasm32-emscripten
#   LIBRARY  zlib png jpeg gif webp tiff deflate lcms2 de265 dav1d heif brotli hwy jxl;
#            without any, the picture libraries (zlib png jpeg gif webp tiff). The libraries a
#            named one is built against come along.
# Needs deb-src entries in apt's sources (scripts/setup.sh test and web add them) and dpkg-dev;
# meson for dav1d, cmake and ninja for the others.
set -euo pipefail
# The whole script is one block, which bash reads before running any of it: a run that waits for
# another's lock while the script is edited still runs the text it started with.
{
target=${1:?usage: scripts/cross-libs.sh TARGET [LIBRARY...]}
shift
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=(zlib png jpeg gif webp tiff)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/button
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4

case $target in
    x86_64-w64-mingw32 | i686-w64-mingw32) ;;
    wasm32-emscripten)
        # Emscripten's tools run on node and need Debian's node modules, which a node not from
        # Debian does not look for by itself.
        export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
        ;;
    *)
        echo "cross-libs: unknown target $target" >&2
        exit 2
        ;;
esac

# Each library: the native -dev package whose version is built, and the libraries it is built
# against (which come first).
declare -A package=([zlib]=zlib1g-dev [png]=libpng-dev [jpeg]=libjpeg62-turbo-dev
    [gif]=libgif-dev [webp]=libwebp-dev [tiff]=libtiff-dev [deflate]=libdeflate-dev
    [lcms2]=liblcms2-dev [de265]=libde265-dev [dav1d]=libdav1d-dev [heif]=libheif-dev
    [brotli]=libbrotli-dev [hwy]=libhwy-dev [jxl]=libjxl-dev)
declare -A needs=([png]=zlib [tiff]="zlib jpeg" [heif]="de265 dav1d" [jxl]="brotli hwy lcms2")

# The toolchain of the target: compilers, flags and the arguments every cmake build gets. Part of
# every library's key, so a change here rebuilds them all.
toolchain() {
    flags="-O2"
    case $target in
        *-mingw32)
            cc=$target-gcc-posix
            cxx=$target-g++-posix
            command -v "$cc" >/dev/null || {
                cc=$target-gcc
                cxx=$target-g++
            }
            ar=$target-ar
            # 32-bit x86 would do floating point on the x87 unit, whose extra precision changes
            # what the encoders' cost estimates pick (libwebp's lossless encoder gave other
            # bytes); with SSE2, as on x86-64 and as cmake/mingw-w64-i686.cmake sets for our own
            # code, every build computes alike.
            [ "${target%%-*}" != i686 ] || flags+=" -msse2 -mfpmath=sse"
            cmake_target=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR="${target%%-*}"
                -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx"
                -DCMAKE_RC_COMPILER="$target-windres" -DCMAKE_FIND_ROOT_PATH="$deps;/usr/$target"
                -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
                -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY)
            ;;
        wasm32-emscripten)
            cc=emcc
            cxx=em++
            ar=emar
            local root
            root=$(em-config EMSCRIPTEN_ROOT)
            # Emscripten's cmake learns type sizes by running test programs under node, which
            # fails (and gives nonsense sizes) in node 20 unless its own fetch is turned off.
            cmake_target=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/Modules/Platform/Emscripten.cmake"
                -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch"
                -DCMAKE_FIND_ROOT_PATH="$deps")
            ;;
    esac
    cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release "${cmake_target[@]}"
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$flags")
}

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
    local source=${1%%=*} version=${1#*=} store="" v u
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
    # apt may fetch an older version's files from the security archive where they are not (it
    # did for brotli 1.0.9-2, whose original tarball the update shares); asking for the
    # release's own version instead takes them from the main archive.
    if [ -z "$store" ]; then
        local release upstream=${version#*:}
        release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
        upstream=${upstream%-*}
        store=$cache/sources/$source-$release
        rm -rf "$store"
        mkdir -p "$store"
        if [ -n "$release" ] && (cd "$store" &&
            apt-get source -qq --download-only "$source/$release" >/dev/null 2>&1); then
            v=$(sed -n 's/^Version: //p' "$store"/*.dsc)
            u=${v#*:}
            if [ "${u%-*}" = "$upstream" ] && dpkg --compare-versions "$v" le "$version"; then
                rm -rf "$cache/sources/$source-${v//:/_}"
                mv "$store" "$cache/sources/$source-${v//:/_}"
                store=$cache/sources/$source-${v//:/_}
                touch "$store/done"
            fi
        fi
        [ -f "$store/done" ] || {
            rm -rf "$store"
            store=""
        }
    fi
    if [ -z "$store" ]; then
        echo "cross-libs: no source of $source $version to be had (deb-src entries set up?)" >&2
        exit 1
    fi
    [ "$v" = "$version" ] || echo "cross-libs: $source $version has no source here; using $v" >&2
    (cd "$work" && dpkg-source -x "$store"/*.dsc "$source" >/dev/null 2>&1)
    echo "$source=$v" >"$work/$source.built"
    echo "$work/$source"
}

# Compiles the named C files of a folder (paths relative to it) into one static library.
archive() {  # archive DIR LIBRARY FILES...
    local dir=$1 library=$2
    shift 2
    (cd "$dir" && printf '%s\n' "${@%.c}" |
        xargs -P $jobs -I{} "$cc" $flags -I. -c {}.c -o {}.o &&
        "$ar" rcs "$prefix/lib/$library" "${@/%.c/.o}")
}

# The recipes: each builds one library from its unpacked source folder $1 into $prefix, with the
# libraries it needs gathered in $deps.

# zlib: its own library sources, no examples. Without its configure step, which would tell it
# that the system has <unistd.h> (Windows has <io.h>, which zlib finds by itself).
build_zlib() {
    [ "$target" != wasm32-emscripten ] || flags+=" -DHAVE_UNISTD_H"
    archive "$1" libz.a adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c \
        gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
    cp "$1"/zlib.h "$1"/zconf.h "$prefix/include/"
}

build_png() {  # the library sources with the configuration its authors ship prebuilt
    cp "$1/scripts/pnglibconf.h.prebuilt" "$1/pnglibconf.h"
    flags="$flags -I$deps/include" archive "$1" libpng.a png.c pngerror.c pngget.c pngmem.c \
        pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c \
        pngwrite.c pngwtran.c pngwutil.c
    cp "$1"/png.h "$1"/pngconf.h "$1"/pnglibconf.h "$prefix/include/"
}

# libjpeg-turbo: the static libjpeg alone. Without its SIMD code, which needs nasm: its accurate
# integer DCT and colour conversion give the same bytes with SIMD and without, which the host
# parity check confirms on every run.
build_jpeg() {
    cmake -Wno-dev -S "$1" -B "$work/jpeg-build" "${cmake_common[@]}" -DENABLE_SHARED=OFF \
        -DENABLE_STATIC=ON -DWITH_SIMD=0 -DWITH_TURBOJPEG=0 -DWITH_JAVA=0 >/dev/null
    cmake --build "$work/jpeg-build" -j $jobs --target jpeg-static >/dev/null
    cp "$work/jpeg-build/libjpeg.a" "$prefix/lib/"
    cp "$work/jpeg-build/jconfig.h" "$1/jpeglib.h" "$1/jmorecfg.h" "$1/jerror.h" \
        "$prefix/include/"
}

build_gif() {  # the decoder, the encoder and their allocation and error helpers
    archive "$1" libgif.a dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_hash.c \
        openbsd-reallocarray.c
    cp "$1/gif_lib.h" "$prefix/include/"
}

# libwebp: the codec, the container (mux and demux) and the shared helpers. Its SIMD code is for
# x86 and ARM processors; WebAssembly takes the plain C code, which gives the same bytes.
build_webp() {
    local simd=()
    [ "$target" != wasm32-emscripten ] || simd=(-DWEBP_ENABLE_SIMD=OFF)
    cmake -S "$1" -B "$work/webp-build" "${cmake_common[@]}" "${simd[@]}" \
        -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
        -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
        -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF \
        -DWEBP_BUILD_LIBWEBPMUX=ON >/dev/null
    cmake --build "$work/webp-build" -j $jobs --target webp webpdemux libwebpmux >/dev/null
    cp "$work"/webp-build/libwebp.a "$work"/webp-build/libwebpdemux.a \
        "$work"/webp-build/libwebpmux.a "$prefix/lib/"
    [ ! -f "$work/webp-build/libsharpyuv.a" ] || cp "$work/webp-build/libsharpyuv.a" "$prefix/lib/"
    mkdir -p "$prefix/include/webp"
    cp "$1"/src/webp/*.h "$prefix/include/webp/"
}

# libtiff: with zlib and libjpeg only; the host writes LZW, which is libtiff's own code.
build_tiff() {
    cmake -S "$1" -B "$work/tiff-build" "${cmake_common[@]}" -Dtiff-tools=OFF -Dtiff-tests=OFF \
        -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-deprecated=OFF -Dcxx=OFF -Dzlib=ON -Djpeg=ON \
        -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF \
        -Dpixarlog=OFF -DZLIB_INCLUDE_DIR="$deps/include" -DZLIB_LIBRARY="$deps/lib/libz.a" \
        -DJPEG_INCLUDE_DIR="$deps/include" -DJPEG_LIBRARY="$deps/lib/libjpeg.a" >/dev/null
    cmake --build "$work/tiff-build" -j $jobs --target tiff >/dev/null
    cp "$work/tiff-build/libtiff/libtiff.a" "$prefix/lib/"
    cp "$1"/libtiff/tiff.h "$1"/libtiff/tiffio.h "$1"/libtiff/tiffvers.h \
        "$work"/tiff-build/libtiff/tiffconf.h "$prefix/include/"
}

# libdeflate: the whole library (compression, decompression, checksums), as its own Makefile
# builds it; the processor feature probe picks the checksum and match-finding code at run time.
build_deflate() {
    local cpu=()
    [ "$target" = wasm32-emscripten ] || cpu=(lib/x86/cpu_features.c)
    archive "$1" libdeflate.a lib/adler32.c lib/crc32.c lib/deflate_compress.c \
        lib/deflate_decompress.c lib/gzip_compress.c lib/gzip_decompress.c lib/utils.c \
        lib/zlib_compress.c lib/zlib_decompress.c "${cpu[@]}"
    cp "$1/libdeflate.h" "$prefix/include/"
}

# Little CMS: its C sources with their own headers; no plug-ins.
build_lcms2() {
    (cd "$1/src" && ls ./*.c >"$work/lcms2-files")
    flags="$flags -I../include" archive "$1/src" liblcms2.a $(sed 's|^\./||' "$work/lcms2-files")
    cp "$1"/include/lcms2.h "$1"/include/lcms2_plugin.h "$prefix/include/"
}

# The C++ libraries below are compiled at -O2 (their recipes' "o2"), as Debian compiles them, not
# at the -O3 of cmake's Release type, which takes longer to compile them.

# libde265: the HEVC decoder libheif reads HEIC with; its SSE code is for x86 processors only.
build_de265() {
    local o2=(-DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG)
    local sse=()
    [ "$target" != wasm32-emscripten ] || sse=(-DDISABLE_SSE=ON)
    cmake -S "$1" -B "$work/de265-build" "${cmake_common[@]}" "${o2[@]}" "${sse[@]}" \
        -DCMAKE_CXX_FLAGS="$flags" -DENABLE_SDL=OFF -DENABLE_DECODER=OFF \
        -DENABLE_ENCODER=OFF >/dev/null
    cmake --build "$work/de265-build" -j $jobs --target de265 >/dev/null
    cp "$work/de265-build/libde265/libde265.a" "$prefix/lib/"
    mkdir -p "$prefix/include/libde265"
    cp "$1/libde265/de265.h" "$work/de265-build/libde265/de265-version.h" \
        "$prefix/include/libde265/"
}

# dav1d: the AV1 decoder libheif reads AVIF with, 8 and 10/12-bit. The C code only: AV1 decoding
# is exact, so it gives the pixels the assembly would, and the assembly (nasm) took two minutes
# more to build on two cores, for decoding speed that one still picture hardly needs. Without its
# messages on standard error (a 32-bit build says that it lowered its frame size limit).
build_dav1d() {
    local system cpu
    case $target in
        x86_64-*) system=windows cpu=x86_64 ;;
        i686-*) system=windows cpu=x86 ;;
        wasm32-*) system=emscripten cpu=wasm32 ;;
    esac
    cat >"$work/dav1d-cross.txt" <<CROSS
[binaries]
c = '$cc'
ar = '$ar'
strip = 'true'
[built-in options]
c_args = [$(printf "'%s'," $flags)]
[host_machine]
system = '$system'
cpu_family = '$cpu'
cpu = '$cpu'
endian = 'little'
CROSS
    meson setup "$work/dav1d-build" "$1" --cross-file "$work/dav1d-cross.txt" \
        --buildtype=plain -Db_ndebug=true --default-library=static -Denable_asm=false \
        -Denable_tools=false -Dlogging=false \
        -Denable_tests=false -Denable_examples=false -Denable_docs=false >/dev/null
    ninja -C "$work/dav1d-build" -j $jobs src/libdav1d.a >/dev/null
    cp "$work/dav1d-build/src/libdav1d.a" "$prefix/lib/"
    mkdir -p "$prefix/include/dav1d"
    cp "$1"/include/dav1d/*.h "$work"/dav1d-build/include/dav1d/version.h "$prefix/include/dav1d/"
}

# libheif: HEIF and AVIF through libde265 and dav1d, built in (no plug-ins to load); no encoders.
build_heif() {
    local o2=(-DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG)
    local threads=()
    if [ "$target" = wasm32-emscripten ]; then
        threads=(-DENABLE_MULTITHREADING_SUPPORT=OFF)
        # Built for Emscripten, libheif adds JavaScript bindings of itself (embind), which every
        # program linking it would then need (the host uses its C interface only), and turns off
        # HEVC's deblocking and sample-adaptive offset filters for speed, which gives other pixels
        # than every other build: both are left out. (libde265 starts no threads there either.)
        sed -i 's/^#if defined(__EMSCRIPTEN__)$/#if 0/' "$1/libheif/heif.cc"
        sed -i '/DE265_DECODER_PARAM_DISABLE_\(DEBLOCKING\|SAO\)/d' \
            "$1/libheif/plugins/heif_decoder_libde265.cc"
    fi
    PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig cmake -S "$1" -B "$work/heif-build" \
        "${cmake_common[@]}" "${o2[@]}" "${threads[@]}" -DCMAKE_CXX_FLAGS="$flags" \
        -DWITH_EXAMPLES=OFF \
        -DENABLE_PLUGIN_LOADING=OFF -DWITH_LIBDE265=ON -DWITH_LIBDE265_PLUGIN=OFF \
        -DWITH_DAV1D=ON -DWITH_DAV1D_PLUGIN=OFF -DWITH_X265=OFF -DWITH_AOM_ENCODER=OFF \
        -DWITH_AOM_DECODER=OFF -DWITH_SvtEnc=OFF -DWITH_RAV1E=OFF \
        -DLIBDE265_INCLUDE_DIR="$deps/include" -DLIBDE265_LIBRARY="$deps/lib/libde265.a" \
        -DDAV1D_INCLUDE_DIR="$deps/include" -DDAV1D_LIBRARY="$deps/lib/libdav1d.a" >/dev/null
    cmake --build "$work/heif-build" -j $jobs --target heif >/dev/null
    cp "$work/heif-build/libheif/libheif.a" "$prefix/lib/"
    mkdir -p "$prefix/include/libheif"
    cp "$1"/libheif/heif.h "$1"/libheif/heif_cxx.h "$work"/heif-build/libheif/heif_version.h \
        "$prefix/include/libheif/"
}

# brotli: its three libraries, as libjxl uses them.
build_brotli() {
    local part files
    for part in common dec enc; do
        files=$(cd "$1/c" && ls $part/*.c)
        flags="$flags -Iinclude" archive "$1/c" libbrotli$part.a $files
    done
    mkdir -p "$prefix/include/brotli"
    cp "$1"/c/include/brotli/*.h "$prefix/include/brotli/"
}

# highway: the SIMD library libjxl is written in, which picks each processor's code at run time.
build_hwy() {
    local o2=(-DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG)
    cmake -S "$1" -B "$work/hwy-build" "${cmake_common[@]}" "${o2[@]}" -DCMAKE_CXX_FLAGS="$flags" \
        -DBUILD_TESTING=OFF -DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF \
        -DHWY_ENABLE_CONTRIB=OFF >/dev/null
    cmake --build "$work/hwy-build" -j $jobs --target hwy >/dev/null
    cp "$work/hwy-build/libhwy.a" "$prefix/lib/"
    (cd "$1" && find hwy -name '*.h' -exec cp --parents {} "$prefix/include/" \;)
}

# libjxl: the JPEG XL decoder and encoder against the brotli, highway and Little CMS above; no
# tools, no bundled third-party code.
build_jxl() {
    local o2=(-DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG)
    local host=()
    # Taken for WebAssembly, libjxl would build its own copies of libpng and zlib for its tools.
    [ "$target" != wasm32-emscripten ] || host=(-DJPEGXL_EMSCRIPTEN=OFF)
    PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig cmake -S "$1" -B "$work/jxl-build" \
        "${cmake_common[@]}" "${o2[@]}" "${host[@]}" -DCMAKE_CXX_FLAGS="$flags" \
        -DBUILD_TESTING=OFF \
        -DJPEGXL_ENABLE_TOOLS=OFF -DJPEGXL_ENABLE_DEVTOOLS=OFF -DJPEGXL_ENABLE_BENCHMARK=OFF \
        -DJPEGXL_ENABLE_EXAMPLES=OFF -DJPEGXL_ENABLE_MANPAGES=OFF -DJPEGXL_ENABLE_DOXYGEN=OFF \
        -DJPEGXL_ENABLE_JNI=OFF -DJPEGXL_ENABLE_SJPEG=OFF -DJPEGXL_ENABLE_OPENEXR=OFF \
        -DJPEGXL_ENABLE_SKCMS=OFF -DJPEGXL_BUNDLE_SKCMS=OFF -DJPEGXL_ENABLE_TCMALLOC=OFF \
        -DJPEGXL_ENABLE_PLUGINS=OFF -DJPEGXL_ENABLE_VIEWERS=OFF -DJPEGXL_ENABLE_FUZZERS=OFF \
        -DJPEGXL_BUNDLE_LIBPNG=OFF -DJPEGXL_WARNINGS_AS_ERRORS=OFF \
        -DJPEGXL_FORCE_SYSTEM_BROTLI=ON -DJPEGXL_FORCE_SYSTEM_HWY=ON \
        -DJPEGXL_FORCE_SYSTEM_LCMS2=ON -DLCMS2_INCLUDE_DIR="$deps/include" \
        -DLCMS2_LIBRARY="$deps/lib/liblcms2.a" -DHWY_INCLUDE_DIR="$deps/include" \
        -DHWY_LIBRARY="$deps/lib/libhwy.a" -DBROTLI_INCLUDE_DIR="$deps/include" \
        -DBROTLICOMMON_LIBRARY="$deps/lib/libbrotlicommon.a" \
        -DBROTLIDEC_LIBRARY="$deps/lib/libbrotlidec.a" \
        -DBROTLIENC_LIBRARY="$deps/lib/libbrotlienc.a" >/dev/null
    cmake --build "$work/jxl-build" -j $jobs --target jxl-static >/dev/null
    cp "$work/jxl-build/lib/libjxl.a" "$prefix/lib/"
    mkdir -p "$prefix/include/jxl"
    cp "$1"/lib/include/jxl/*.h "$work"/jxl-build/lib/include/jxl/*.h "$prefix/include/jxl/"
}

# Builds the libraries asked for and those they need, each once, in an order where every
# library comes after those it needs.
order=()
add() {
    local n
    for n in "$@"; do
        [ -n "${package[$n]:-}" ] || {
            echo "cross-libs: no library called $n" >&2
            exit 2
        }
        [[ " ${order[*]} " != *" $n "* ]] || continue
        # shellcheck disable=SC2086
        add ${needs[$n]:-}
        order+=("$n")
    done
}
add "${wanted[@]}"

mkdir -p "$cache/$target"
exec 9>"$cache/$target/lock"
flock 9
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What every library's key holds besides its own recipe: the target and the code that builds
# (not the code that fetches the source, which the version names).
shared=$(echo "$target" && declare -f toolchain archive)
declare -A key folder source
# Every library the named ones need, itself included, for its dependency folder.
closure() {
    local n
    for n in ${needs[$1]:-}; do
        closure "$n"
        echo "$n"
    done
}
for n in "${order[@]}"; do
    source[$n]=$(dpkg-query -W -f='${source:Package}=${source:Version}' "${package[$n]}" \
        2>/dev/null) || {
        echo "cross-libs: ${package[$n]} is not installed (scripts/setup.sh test installs it)" >&2
        exit 1
    }
    dep_keys=""
    for d in ${needs[$n]:-}; do dep_keys+="${key[$d]} "; done
    key[$n]=$( (echo "$shared" && echo "${source[$n]} $dep_keys" && declare -f "build_$n") |
        sha256sum | cut -c1-16)
    version=${source[$n]#*=}
    folder[$n]=$cache/$target/$n-${version//:/_}-${key[$n]}
    [ ! -f "${folder[$n]}/done" ] || continue

    echo "cross-libs: building ${source[$n]} for $target in ${folder[$n]}" >&2
    rm -rf "${folder[$n]}"
    mkdir -p "${folder[$n]}/include" "${folder[$n]}/lib"
    deps=$work/$n-deps
    mkdir -p "$deps/include" "$deps/lib"
    for d in $(closure "$n" | sort -u); do
        cp -rs "${folder[$d]}"/include "${folder[$d]}"/lib "$deps/"
    done
    dir=$(unpack "${source[$n]}")
    # The build's time, on the clock and in processor time, for choosing what a build can afford.
    TIMEFORMAT="cross-libs: $n for $target took %R s (%U s user, %S s system)"
    time (
        prefix=${folder[$n]}
        toolchain
        "build_$n" "$dir"
    )
    rm -rf "$dir"
    # The version asked for, and the source built (an older revision where that one's is missing).
    echo "${source[$n]}" >"${folder[$n]}/version"
    cat "$dir.built" >>"${folder[$n]}/version"
    touch "${folder[$n]}/done"
done

# The set of libraries asked for, as links to their folders.
set_key=$(for n in "${order[@]}"; do echo "${folder[$n]}"; done | sha256sum | cut -c1-16)
set=$cache/$target/set-$set_key
if [ ! -f "$set/done" ]; then
    rm -rf "$set"
    mkdir -p "$set"
    for n in "${order[@]}"; do
        cp -rs "${folder[$n]}"/include "${folder[$n]}"/lib "$set/"
        echo "${source[$n]}" >>"$set/versions"
    done
    touch "$set/done"
fi
echo "$set"
exit 0
}
