#!/usr/bin/env bash
# Builds the release from clean Release builds (in build-package/, without the suites) and writes
# three archives to dist/, each holding one folder of the archive's name:
#   button-VERSION-win64.zip         button.dll and button-host.exe for 64-bit Windows, README.txt
#   button-VERSION-win32.zip         the same for 32-bit Windows
#   button-VERSION-linux-x86_64.tar.gz  button.so with its platform library, button-host, the GIMP
#                                    plug-in button-gimp when the build made it, README.txt
# VERSION is the project's version in the root CMakeLists.txt, as CMake reads it.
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

windows_readme() {  # windows_readme WIDTH OTHER_WIDTH ; Windows line ends, for Notepad
    sed 's/$/\r/' <<EOF
Button $version for $1-bit Windows

button.dll        the filter module, for $1-bit paint programs
button-host.exe   a command-line host ($1-bit) that loads the button.dll beside it

A paint program loads only a module of its own width: a $1-bit program this button.dll, a
$2-bit program the one in button-$version-win$2.zip. Copy button.dll into the folder where the
program looks for its filter plug-ins; the filter is listed under the title "Button".

Settings: the module keeps its four values (frame width and height, tone, blur) in a 16-byte
file, tavrel.dat, in the folder its host names. button-host.exe uses %APPDATA%\\Button\\ unless
given --settings FOLDER; a paint program chooses its own folder.

  button-host.exe apply photo.png -o framed.png   bevel a picture
  button-host.exe options                         the module's own settings dialog
  button-host.exe --help                          every command and option
EOF
}

for widths in "64 32" "32 64"; do
    read -r width other <<<"$widths"
    name=button-$version-win$width
    mkdir -p "$stage/$name"
    cp "$out/win$width/bin/button.dll" "$out/win$width/bin/button-host.exe" "$stage/$name/"
    windows_readme "$width" "$other" >"$stage/$name/README.txt"
    rm -f "dist/$name.zip"
    (cd "$stage" && zip -q -r -X "$root/dist/$name.zip" "$name")
done

name=button-$version-linux-x86_64
native=$out/linux-x86_64/bin
mkdir -p "$stage/$name"
cp "$native/button.so" "$native/libbuttonplatform.so" "$native/button-host" "$stage/$name/"
gimp_line=""
if [ -f "$native/button-gimp" ]; then
    cp "$native/button-gimp" "$stage/$name/"
    gimp_line="button-gimp           the GIMP 2.10 plug-in: put it in a folder of its own in GIMP's
                      plug-ins folder, with button.so and libbuttonplatform.so beside it"
fi
cat >"$stage/$name/README.txt" <<EOF
Button $version for Linux (x86-64)

button.so             the filter module
libbuttonplatform.so  the module's platform library; keep it beside button.so
button-host           a command-line host that loads the button.so beside it
${gimp_line:+$gimp_line
}
Settings: the module keeps its four values (frame width and height, tone, blur) in a 16-byte
file, tavrel.dat, in the folder its host names. button-host uses \$XDG_CONFIG_HOME/button/ (or
~/.config/button/) unless given --settings FOLDER.

  ./button-host apply photo.png -o framed.png   bevel a picture
  ./button-host --help                          every command and option
EOF
tar -C "$stage" --owner=0 --group=0 --numeric-owner --sort=name -czf "dist/$name.tar.gz" "$name"

scripts/package-gimp3.sh "$out"  # the GIMP 3 plug-in's archive, built in a Debian 13 root
echo "package: wrote"
ls -l dist/button-"$version"-*
