#!/usr/bin/env bash
# Builds the release from clean Release builds (in build-package/, without the suites) and writes
# three archives to dist/, each holding one folder of the archive's name:
#   button-VERSION-win64.zip         button.dll and button-host.exe for 64-bit Windows
#   button-VERSION-win32.zip         the same for 32-bit Windows
#   button-VERSION-src.tar.gz        the source of the commit built (git archive)
#   button-VERSION-linux-x86_64.tar.gz  what `cmake --install` puts in a prefix: bin/button-host,
#                                    lib/button/ (button.so and its platform library, the GIMP
#                                    plug-in button-gimp when the build made it), the manual page
#                                    and the bash completion
# each with README.txt, LICENSE and THIRD-PARTY-NOTICES.txt (the licences of the libraries linked
# into that archive's programs, from the source packages they were built from). The binaries are
# stripped; their debug information is kept beside the archives, in
# dist/button-VERSION-debug/NAME/FILE.debug, each binary naming its file (.gnu_debuglink).
# VERSION is the project's version in the root CMakeLists.txt, as CMake reads it.
# tests/package/archive_test.sh checks the archives.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh test

out=build-package
mkdir -p "$out" dist

build() {  # build NAME CMAKE_ARGS... ; configures and builds out/NAME, logs in out/NAME.log
    local name=$1 dir=$out/$1
    shift
    local log=$out/$name.log
    if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUTTON_TESTS=OFF "$@" \
        >"$log" 2>&1; then
        cat "$log" >&2
        echo "package: $name did not configure (log in $log)" >&2
        exit 1
    fi
    local targets=(button button-host)
    if ninja -C "$dir" -t targets all | grep -q '^bin/button-gimp:'; then targets+=(button-gimp); fi
    if ! cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}" >>"$log" 2>&1; then
        cat "$log" >&2
        echo "package: $name did not build (log in $log)" >&2
        exit 1
    fi
}

version_of() {  # version_of NAME: the project's version as the build's CMake read it
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/$1/CMakeCache.txt"
}

# A Windows program must need no DLL beside it that Windows lacks: mingw-w64's runtime and
# libraries are linked statically (without them a 32-bit program exits at once under Wine, with
# no message). The toolchain file names the objdump of its width.
check_windows() {  # check_windows NAME TOOLCHAIN_FILE PE_FORMAT
    local name=$1 format=$3 prefix
    prefix=$(sed -n 's/^set(MINGW_PREFIX \(.*\))$/\1/p' "$2")
    local file
    for file in button.dll button-host.exe; do
        local path=$out/$name/bin/$file
        if ! "$prefix-objdump" -f "$path" | grep -q "file format $format\$"; then
            echo "package: $path is not $format" >&2
            exit 1
        fi
        local foreign
        foreign=$("$prefix-objdump" -p "$path" | sed -n 's/^\tDLL Name: //p' |
            grep -iE '^(lib.*|zlib.*)\.dll$' || true)
        if [ -n "$foreign" ]; then
            echo "package: $path needs DLLs that Windows lacks:" $foreign >&2
            exit 1
        fi
    done
}

echo "package: building linux-x86_64, win64 and win32 in $out/"
build linux-x86_64
build win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
build win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
check_windows win64 cmake/mingw-w64-x86_64.cmake pei-x86-64
check_windows win32 cmake/mingw-w64-i686.cmake pei-i386

version=$(version_of linux-x86_64)
for name in win64 win32; do
    if [ "$(version_of $name)" != "$version" ]; then
        echo "package: the builds disagree on the version ($version, $(version_of $name))" >&2
        exit 1
    fi
done

stage=$out/stage
rm -rf "$stage"
debug=dist/button-$version-debug
rm -rf "$debug"

# Moves FILE's debug information to DEBUG_DIR/NAME.debug and strips FILE, which keeps a link to
# that file by name. A DLL's export table, relocations and resources are not debug information:
# they stay.
strip_into() {  # strip_into TOOL_PREFIX FILE DEBUG_DIR
    local tools=$1 file=$2 folder=$3 name
    name=$(basename "$file")
    mkdir -p "$folder"
    "${tools}objcopy" --only-keep-debug "$file" "$folder/$name.debug"
    "${tools}strip" --strip-unneeded "$file"
    local here
    here=$(pwd)
    (cd "$folder" && "${tools}objcopy" --add-gnu-debuglink="$name.debug" "$here/$file")
}

# The upstream licence files of a Debian source package, from the copy scripts/cross-libs.sh
# built the library from (its cache of source packages): that version's, else the newest there.
source_licences() {  # source_licences SOURCE VERSION FILE...
    local source=$1 version=$2 store tarball top file
    shift 2
    store=${XDG_CACHE_HOME:-$HOME/.cache}/button/sources/$source-${version//:/_}
    [ -d "$store" ] || store=$(ls -d "${XDG_CACHE_HOME:-$HOME/.cache}/button/sources/$source"-* \
        2>/dev/null | sort -V | awk 'END {print}')
    tarball=$(ls "$store"/*.orig.tar.* 2>/dev/null | awk '!/\.asc$/ && !found {print; found = 1}')
    if [ -z "$tarball" ]; then
        echo "package: no source package of $source in the cache (scripts/cross-libs.sh)" >&2
        exit 1
    fi
    top=$(tar -tf "$tarball" | awk -F/ 'NR == 1 {print $1}')
    echo "From the Debian source package $(basename "$store")"
    for file in "$@"; do
        printf '\n---- %s ----\n\n' "$file"
        tar -xOf "$tarball" "$top/$file"
    done
}

rule=$(printf '=%.0s' {1..78})
section() {  # section TITLE SOURCE VERSION FILE...
    printf '\n%s\n%s\n%s\n' "$rule" "$1" "$rule"
    printf 'Built from the Debian source package %s, version %s.\n' "$2" "$3"
    shift
    source_licences "$@"
}

# The licence files and a title for each source package a Windows program may link. A library
# linked without an entry here stops the packaging: its notice would be missing.
declare -A licence_files=([zlib]=LICENSE [libpng1.6]=LICENSE [libjpeg-turbo]="LICENSE.md README.ijg"
    [giflib]=COPYING [libwebp]="COPYING PATENTS" [tiff]=LICENSE.md [libdeflate]=COPYING
    [lcms2]=COPYING [libheif]=COPYING [libde265]=COPYING [dav1d]=COPYING [brotli]=LICENSE
    [highway]=LICENSE [jpeg-xl]="LICENSE PATENTS")
declare -A licence_title=([zlib]=zlib [libpng1.6]=libpng
    [libjpeg-turbo]="libjpeg-turbo (based in part on the work of the Independent JPEG Group)"
    [giflib]=giflib [libwebp]=libwebp [tiff]=libtiff [libdeflate]=libdeflate
    [lcms2]="Little CMS" [libheif]=libheif [libde265]=libde265 [dav1d]=dav1d [brotli]=Brotli
    [highway]=Highway [jpeg-xl]=libjxl)

# The source packages (SOURCE=VERSION) of the libraries linked into a Windows program: each static
# library of the build's set (scripts/cross-libs.sh) that defines a symbol the unstripped program
# holds. Each library's cache entry names the source it was built from.
linked_sources() {  # linked_sources TOOL_PREFIX PROGRAM BUILD_NAME
    local tools=$1 program=$2 set library entry held
    set=$(sed -n 's/^-- .*libraries for [^:]*: //p' "$out/$3.log" | tail -n 1)
    if [ ! -d "$set/lib" ]; then
        echo "package: $3's configure log names no library set" >&2
        exit 1
    fi
    # C names only: C++ template code (std::vector and the like) is compiled into every library
    # and program that uses it, and would count a library that is not there.
    local plain='NF == 3 && $2 ~ /^[TDRB]$/ && $3 !~ /^_*Z/ {print $3}'
    held=$("${tools}nm" "$program" | awk "$plain" | sort -u)
    for library in "$set"/lib/lib*.a; do
        if [ -n "$(comm -12 <("${tools}nm" -g --defined-only "$library" 2>/dev/null |
            awk "$plain" | sort -u) <(echo "$held"))" ]; then
            entry=$(dirname "$(dirname "$(readlink -f "$library")")")
            cat "$entry/version"
        fi
    done | sort -u
}

# The notices of everything linked into the Windows programs of one build: the libraries found
# by linked_sources, and mingw-w64's runtime in both programs.
windows_notices() {  # windows_notices TOOL_PREFIX BUILD_NAME
    local tools=$1 build=$2 sources dll_sources names="" line source
    sources=$(linked_sources "$tools" "$out/$build/bin/button-host.exe" "$build")
    dll_sources=$(linked_sources "$tools" "$out/$build/bin/button.dll" "$build")
    for line in $sources $dll_sources; do
        source=${line%%=*}
        if [ -z "${licence_files[$source]:-}" ]; then
            echo "package: $build links $source, whose licence files this script does not know" >&2
            exit 1
        fi
    done
    for line in $sources; do names+="${names:+, }${licence_title[${line%%=*}]%% (*}"; done
    {
        cat <<EOF
Third-party software in button.dll and button-host.exe

button-host.exe contains these libraries, linked in, under their own licences (in full below):
$names.
button.dll contains ${dll_sources:-none of them}.
Both programs contain parts of the mingw-w64 runtime (its licences at the end) and of GCC's
runtime libraries (libgcc, libstdc++), which the GCC Runtime Library Exception lets be
distributed in compiled programs under terms of one's choice.
EOF
        for line in $(printf '%s\n' $sources $dll_sources | sort -u); do
            source=${line%%=*}
            # shellcheck disable=SC2086  # the file names are words
            section "${licence_title[$source]}" "$source" "${line#*=}" ${licence_files[$source]}
        done
        # libheif and libde265 are under the LGPL and linked in statically: their licence lets
        # the user relink the program with changed versions of them, which the whole source of
        # the release makes possible. The LGPL is a set of permissions added to the GPL, whose
        # text goes with it.
        local lgpl=""
        for line in $(printf '%s\n' $sources $dll_sources | sort -u); do
            case ${line%%=*} in
                libheif | libde265) lgpl+="${lgpl:+ and }${licence_title[${line%%=*}]}" ;;
            esac
        done
        if [ -n "$lgpl" ]; then
            printf '\n%s\n%s\n%s\n\n' "$rule" "Relinking the LGPL libraries" "$rule"
            cat <<EOF
$lgpl, under the GNU Lesser General Public License, are linked into
button-host.exe statically. You may change them and relink button-host.exe with your changed
versions: button-$version-src.tar.gz, released beside this archive, holds the whole source of
Button $version under its MIT licence; its scripts/cross-libs.sh builds every library of these
programs from its Debian source package (named with its version in the sections above), and
scripts/package.sh then builds the programs and this archive again. The GNU General Public
License, version 3, to which the GNU Lesser General Public License adds its permissions, follows.

EOF
            cat /usr/share/common-licenses/GPL-3
        fi
        printf '\n%s\n%s\n%s\n' "$rule" "mingw-w64 runtime (start-up code, winpthreads)" "$rule"
        echo "From Debian's mingw-w64 packages (/usr/share/doc/mingw-w64-common/copyright)"
        echo
        cat /usr/share/doc/mingw-w64-common/copyright
    } | sed 's/$/\r/'
}

windows_readme() {  # windows_readme WIDTH OTHER_WIDTH ; Windows line ends, for Notepad
    sed 's/$/\r/' <<EOF
Button $version for $1-bit Windows

Button is an image filter that bevels a picture: it gives it a raised frame of light and shade
along its edges. It is a filter plug-in module for paint programs, with a command-line program
that runs it over picture files.

button.dll                the filter module, for $1-bit paint programs
button-host.exe           a command-line host ($1-bit) that loads the button.dll beside it
LICENSE                   Button's licence (MIT)
THIRD-PARTY-NOTICES.txt   the licences of the libraries inside the programs

For Windows 7, 8, 8.1, 10 and 11 ($1-bit programs). button-host.exe takes paths past 260
characters on Windows 10 1607 and later once long paths are enabled in the system's policy.

THE MODULE
A paint program loads only a module of its own width: a $1-bit program this button.dll, a
$2-bit program the one in button-$version-win$2.zip. Copy button.dll into the folder where the
program looks for its filter plug-ins; the filter is listed under the title "Button".

For whoever writes a host: button.dll exports three functions by ordinal, under these names:
1 FilterGetTitle (the title), 2 FilterProc (runs the filter over rows of 8-bit RGB pixels that
the host hands it and takes back) and 3 FilterOption (the settings dialog). A host loads it with
LoadLibrary, takes the three by ordinal and should check that each is the export of that name.

SETTINGS
The module keeps its four values (frame width and height, tone, blur) in a 16-byte file,
tavrel.dat (four 32-bit little-endian integers), in the folder its host names. It takes that
folder's name in the system's ANSI code page. button-host.exe uses %APPDATA%\\Button\\ unless
given --settings FOLDER. A folder whose name has characters outside the code page is handed to
the module by its short (8.3) name; on a volume without short names button-host.exe says it
cannot and asks for another folder (--settings). A paint program chooses its own folder.

BUTTON-HOST.EXE
Any file name works, in any script. Wildcards (* and ?) are expanded as other Windows
programs do; a quoted pattern is taken as a name.

  button-host.exe apply photo.png -o framed.png          bevel a picture
  button-host.exe apply "Фото 写真.jpg" -o framed.png     any name
  button-host.exe apply *.jpg --out-dir framed           every JPEG here, into framed\\
  button-host.exe settings --width 20                    change a setting
  button-host.exe options                                the module's own settings dialog
  button-host.exe --help                                 every command and option
EOF
}

for widths in "64 32" "32 64"; do
    read -r width other <<<"$widths"
    name=button-$version-win$width
    toolchain=cmake/mingw-w64-x86_64.cmake
    [ "$width" = 64 ] || toolchain=cmake/mingw-w64-i686.cmake
    tools=$(sed -n 's/^set(MINGW_PREFIX \(.*\))$/\1/p' "$toolchain")-
    mkdir -p "$stage/$name"
    for file in button.dll button-host.exe; do
        cp "$out/win$width/bin/$file" "$stage/$name/"
        strip_into "$tools" "$stage/$name/$file" "$debug/win$width"
    done
    windows_readme "$width" "$other" >"$stage/$name/README.txt"
    sed 's/$/\r/' LICENSE >"$stage/$name/LICENSE"
    windows_notices "$tools" "win$width" >"$stage/$name/THIRD-PARTY-NOTICES.txt"
    rm -f "dist/$name.zip"
    (cd "$stage" && zip -q -r -X "$root/dist/$name.zip" "$name")
done

# Linux: the installed tree. The install gives button.so the RUNPATH $ORIGIN (its platform
# library beside it) and the host none; the GIMP plug-in goes in a folder of its own, ready to be
# copied into GIMP's plug-ins folder.
name=button-$version-linux-x86_64
tree=$stage/$name
cmake --install "$out/linux-x86_64" --prefix "$tree" >/dev/null
gimp_line=""
if [ -f "$out/linux-x86_64/bin/button-gimp" ]; then
    mkdir -p "$tree/lib/button/gimp/button-gimp"
    cp "$out/linux-x86_64/bin/button-gimp" "$tree/lib/button/libbuttonplatform.so" \
        "$tree/lib/button/button.so" "$tree/lib/button/gimp/button-gimp/"
    gimp_line="lib/button/gimp/button-gimp/    the GIMP 2.10 plug-in with its own copy of the module:
                                copy the folder into GIMP's plug-ins folder
                                (~/.config/GIMP/2.10/plug-ins/)"
fi
while IFS= read -r -d '' file; do
    if file -b "$file" | grep -q '^ELF'; then
        strip_into "" "$file" "$debug/linux-x86_64/$(dirname "${file#"$tree"/}")"
    fi
done < <(find "$tree" -type f -print0)

# What the programs need of the system: the package of each library they link, and the newest
# glibc and libstdc++ symbol versions they use.
needed_packages() {  # needed_packages FILE...
    local libraries library path real
    libraries=$(for file in "$@"; do objdump -p "$file"; done | sed -n 's/^  NEEDED *//p' |
        sort -u | grep -v '^libbuttonplatform\.so$')
    for library in $libraries; do
        path=$(ldconfig -p | awk -v l="$library" '$1 == l && /x86-64/ && !found {print $NF; found = 1}')
        [ -n "$path" ] || continue
        # dpkg knows a file by the path its package installed it at: on a merged /usr, a library
        # that ldconfig finds in /usr/lib may be zlib1g's /lib one, so both are asked.
        real=$(readlink -f "$path")
        { dpkg -S "$real" || dpkg -S "${real#/usr}" || dpkg -S "/usr$real"; } 2>/dev/null |
            awk -F: 'NR == 1 {print $1}'
    done | sort -u | tr '\n' ' '
}
newest_version() {  # newest_version PREFIX FILE...: the newest PREFIX_x.y version they need
    local prefix=$1 file
    shift
    for file in "$@"; do objdump -T "$file"; done | grep -o "${prefix}_[0-9.]*" | sort -u -V |
        awk 'END {print}'
}
programs=("$tree/bin/button-host" "$tree/lib/button/button.so" "$tree/lib/button/libbuttonplatform.so")
packages=$(needed_packages "${programs[@]}")
glibc=$(newest_version GLIBC "${programs[@]}")
glibcxx=$(newest_version GLIBCXX "${programs[@]}")
if [ -n "$gimp_line" ]; then
    gimp_packages=$(needed_packages "$tree/lib/button/gimp/button-gimp/button-gimp")
    gimp_line+="
                                it needs GIMP 2.10 (packages: ${gimp_packages% })"
fi

cat >"$tree/README.txt" <<EOF
Button $version for Linux (x86-64)

Button is an image filter that bevels a picture: it gives it a raised frame of light and shade
along its edges. It is a filter plug-in module, with a command-line program that runs it over
picture files.

bin/button-host                 the command-line host; it loads lib/button/button.so
lib/button/button.so            the filter module
lib/button/libbuttonplatform.so the module's platform library; keep it beside button.so
${gimp_line:+$gimp_line
}share/man/man1/button-host.1    the manual page (man -l share/man/man1/button-host.1)
share/bash-completion/completions/button-host   completion for bash
LICENSE                         Button's licence (MIT)
THIRD-PARTY-NOTICES.txt         about the libraries the programs use

Unpack anywhere and run bin/button-host, or copy the folders into a prefix such as /usr/local.

Needs: glibc ${glibc#GLIBC_} or later, libstdc++ with ${glibcxx} and the picture libraries: in
Debian and Ubuntu the packages ${packages% }

Settings: the module keeps its four values (frame width and height, tone, blur) in a 16-byte
file, tavrel.dat, in the folder its host names. button-host uses \$XDG_CONFIG_HOME/button/ (or
~/.config/button/) unless given --settings FOLDER.

  bin/button-host apply photo.png -o framed.png      bevel a picture
  bin/button-host apply *.jpg --out-dir framed       every JPEG here, into framed/
  bin/button-host --help                             every command and option
EOF
cp LICENSE "$tree/LICENSE"
cat >"$tree/THIRD-PARTY-NOTICES.txt" <<EOF
Third-party software used by Button for Linux

No third-party library is included in this archive. bin/button-host uses the system's picture
libraries (libpng, libjpeg-turbo, giflib, libwebp, libtiff and what they use) and every program
here the system's C and C++ libraries, each under its own licence as the system ships it:
in Debian, /usr/share/doc/PACKAGE/copyright for the packages listed in README.txt.
EOF
tar -C "$stage" --owner=0 --group=0 --numeric-owner --sort=name -czf "dist/$name.tar.gz" "$name"

# The source of the release, the commit the programs were built from, for whoever rebuilds or
# relinks them (the Windows notices point to it).
rm -f "dist/button-$version-src.tar.gz"
git archive --format=tar.gz --prefix="button-$version/" -o "dist/button-$version-src.tar.gz" HEAD

scripts/package-gimp3.sh "$out"  # the GIMP 3 plug-in's archive, built in a Debian 13 root
echo "package: wrote"
ls -ld dist/button-"$version"-*
# Read back as a user gets them, the Windows programs run under Wine in the 64-bit build's prefix
# (which runs both widths).
scripts/with-wine.sh "$out/win64" tests/package/archive_test.sh dist
