#!/usr/bin/env bash
# Reads the release archives back as a user gets them: each unpacked into a fresh folder named
# outside ASCII, its files and their properties checked, its programs run from there.
#   - every archive: README.txt, LICENSE (MIT, the project's copyright line) and
#     THIRD-PARTY-NOTICES.txt with the licence of each library linked into its programs;
#   - Windows: button.dll and button-host.exe of the archive's width, without debug sections,
#     each with its debug file beside the archives; button-host.exe with VERSIONINFO carrying the
#     project's version and a long-path-aware manifest; button.dll with its three exports at
#     their ordinals and no resources but its string and its dialog; run under Wine when a prefix
#     is ready (scripts/with-wine.sh), from a folder named in Japanese, on a picture so named;
#   - the source archive: the tree the programs were built from, with the scripts that build them;
#   - Linux: the installed tree (bin/, lib/button/, the manual page and the completion), no debug
#     sections, no RUNPATH but $ORIGIN, the needed packages named, the host run from the tree.
# Usage: tests/package/archive_test.sh DIST_FOLDER   (as scripts/package.sh leaves it)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(cd "${1:?usage: tests/package/archive_test.sh DIST_FOLDER}" && pwd) || exit 2
version=$(sed -n 's/^project(Button VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
fail() {
    echo "archive test: $*" >&2
    status=1
}
has() {  # has FILE TEXT WHAT: FILE contains TEXT
    grep -qF -- "$2" "$1" || fail "$3: $(basename "$1") lacks \"$2\""
}

common_files() {  # common_files FOLDER NAME
    local folder=$1 name=$2 file
    for file in README.txt LICENSE THIRD-PARTY-NOTICES.txt; do
        [ -s "$folder/$file" ] || fail "$name: no $file"
    done
    [ -s "$folder/LICENSE" ] || return
    has "$folder/LICENSE" "MIT License" "$name"
    has "$folder/LICENSE" "Copyright (c) 2026 The Button developers" "$name"
    has "$folder/LICENSE" "THE SOFTWARE IS PROVIDED \"AS IS\"" "$name"
}

# Windows archives.
for width in 64 32; do
    name=button-$version-win$width
    archive=$dist/$name.zip
    if [ ! -f "$archive" ]; then
        fail "no $name.zip in $dist"
        continue
    fi
    if [ $width = 64 ]; then tools=x86_64-w64-mingw32 format=pei-x86-64; else
        tools=i686-w64-mingw32 format=pei-i386
    fi
    place="$work/展開 $width"
    mkdir -p "$place"
    unzip -q "$archive" -d "$place" || fail "$name.zip does not unpack"
    folder=$place/$name
    common_files "$folder" "$name"
    for file in button.dll button-host.exe; do
        path=$folder/$file
        if [ ! -f "$path" ]; then
            fail "$name: no $file"
            continue
        fi
        "$tools-objdump" -f "$path" | grep -q "file format $format\$" || fail "$name: $file is not $format"
        if "$tools-objdump" -h "$path" | grep -q ' \.debug_'; then fail "$name: $file keeps debug sections"; fi
        [ -s "$dist/button-$version-debug/win$width/$file.debug" ] ||
            fail "$name: no debug file for $file beside the archives"
    done
    [ -f "$folder/button.dll" ] && [ -f "$folder/button-host.exe" ] || continue
    # The module: its three exports by ordinal under their names, and only its own resources.
    exports=$("$tools-objdump" -p "$folder/button.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
    for entry in "1) FilterGetTitle" "2) FilterProc" "3) FilterOption"; do
        ordinal=${entry%%)*} export=${entry#*) }
        # objdump numbers the table from 0 for ordinal 1.
        echo "$exports" | grep -Eq "^\s*\[ *$((ordinal - 1))\] $export\$" ||
            fail "$name: button.dll does not export $export at ordinal $ordinal"
    done
    resources=$("$tools-windres" -i "$folder/button.dll" -O rc 2>/dev/null)
    types=$(echo "$resources" | sed -n 's/^\/\* Type: \(.*\)/\1/p' | sort | tr '\n' ' ')
    [ "$types" = "dialog stringtable " ] || fail "$name: button.dll holds resources of the types: $types"
    echo "$resources" | grep -q '^"MSCDLG" DIALOG' || fail "$name: button.dll has no dialog MSCDLG"
    languages=$(echo "$resources" | sed -n 's/^LANGUAGE //p' | sort -u | tr '\n' ' ')
    [ "$languages" = "9, 1 " ] || fail "$name: button.dll has resources in the languages: $languages"
    # The host: file properties with the version, the manifest.
    host_rc=$work/host-$width.rc
    "$tools-windres" -i "$folder/button-host.exe" -O rc >"$host_rc" 2>/dev/null
    has "$host_rc" "FILEVERSION ${version//./, }, 0" "$name button-host.exe"
    has "$host_rc" "VALUE \"FileVersion\", \"$version\"" "$name button-host.exe"
    has "$host_rc" "VALUE \"ProductVersion\", \"$version\"" "$name button-host.exe"
    has "$host_rc" "VALUE \"ProductName\", \"Button\"" "$name button-host.exe"
    has "$host_rc" "VALUE \"LegalCopyright\", \"Copyright (c) 2026 The Button developers\"" \
        "$name button-host.exe"
    has "$host_rc" "longPathAware" "$name button-host.exe manifest"
    has "$host_rc" "supportedOS" "$name button-host.exe manifest"
    # What the archive says.
    readme=$folder/README.txt notices=$folder/THIRD-PARTY-NOTICES.txt
    for text in "FilterGetTitle" "FilterProc" "FilterOption" "ordinal" "tavrel.dat" "Windows 7" \
        "button-host.exe apply" "*.jpg" "short (8.3) name"; do
        has "$readme" "$text" "$name README.txt"
    done
    for text in "Jean-loup Gailly" "PNG Reference Library License" "Independent JPEG Group" \
        "Eric S. Raymond" "Copyright (c) 2010, Google Inc." "Sam Leffler" "mingw-w64" \
        "Runtime Library Exception"; do
        has "$notices" "$text" "$name THIRD-PARTY-NOTICES.txt"
    done
    # The LGPL libraries linked in statically: how to relink them, and the GPL text the LGPL
    # builds on.
    if grep -qF "GNU LESSER GENERAL PUBLIC LICENSE" "$notices"; then
        for text in "Relinking the LGPL libraries" "button-$version-src.tar.gz" \
            "GNU GENERAL PUBLIC LICENSE" "Built from the Debian source package libheif"; do
            has "$notices" "$text" "$name THIRD-PARTY-NOTICES.txt"
        done
    fi
    # Run as unpacked, when Wine is ready and can run this width, from a folder with a Japanese
    # name, on a picture with one.
    if [ -n "${WINEPREFIX:-}" ]; then
        cp "$root/samples/sample.png" "$place/写真.png"
        title=$(cd "$place" && wine "$name/button-host.exe" title </dev/null 2>&1 | tr -d '\r')
        [ "$title" = Button ] || fail "$name: button-host.exe title printed: $title"
        (cd "$place" && wine "$name/button-host.exe" apply 写真.png -o 出力.png --settings 設定 -q </dev/null) ||
            fail "$name: button-host.exe apply failed"
        [ -s "$place/出力.png" ] || fail "$name: button-host.exe apply wrote nothing"
    fi
done

# The source archive: the tree the programs were built from, enough to build them again.
source=$dist/button-$version-src.tar.gz
if [ ! -f "$source" ]; then
    fail "no button-$version-src.tar.gz in $dist"
else
    for file in CMakeLists.txt LICENSE README.md scripts/cross-libs.sh scripts/package.sh \
        src/plugin/filter_proc.cpp; do
        tar -tzf "$source" "button-$version/$file" >/dev/null 2>&1 ||
            fail "button-$version-src.tar.gz lacks button-$version/$file"
    done
fi

# The Linux tarball.
name=button-$version-linux-x86_64
archive=$dist/$name.tar.gz
if [ ! -f "$archive" ]; then
    fail "no $name.tar.gz in $dist"
else
    place=$work/Распаковка
    mkdir -p "$place"
    tar -xzf "$archive" -C "$place" || fail "$name.tar.gz does not unpack"
    folder=$place/$name
    common_files "$folder" "$name"
    for file in bin/button-host lib/button/button.so lib/button/libbuttonplatform.so \
        share/man/man1/button-host.1 share/bash-completion/completions/button-host; do
        [ -s "$folder/$file" ] || fail "$name: no $file"
    done
    while IFS= read -r -d '' file; do
        file -b "$file" | grep -q '^ELF' || continue
        relative=${file#"$folder"/}
        if readelf -S "$file" | grep -q ' \.debug_'; then fail "$name: $relative keeps debug sections"; fi
        [ -s "$dist/button-$version-debug/linux-x86_64/$relative.debug" ] ||
            fail "$name: no debug file for $relative beside the archives"
        runpath=$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
        case $relative in
            */button.so) [ "$runpath" = '$ORIGIN' ] || fail "$name: $relative has RUNPATH [$runpath], not [\$ORIGIN]" ;;
            *) [ -z "$runpath" ] || [ "$runpath" = '$ORIGIN' ] ||
                fail "$name: $relative has RUNPATH [$runpath]" ;;
        esac
    done < <(find "$folder" -type f -print0)
    for text in "Needs: glibc" "libtiff6" "libwebp7" "libpng16-16" "libjpeg62-turbo" "libgif7" \
        "GLIBCXX_3.4" "tavrel.dat" "share/man/man1/button-host.1"; do
        has "$folder/README.txt" "$text" "$name README.txt"
    done
    # Run from the unpacked tree: the module found in ../lib/button/, its platform library
    # through $ORIGIN alone (the build tree is nowhere in its path).
    title=$("$folder/bin/button-host" title 2>&1)
    [ "$title" = Button ] || fail "$name: bin/button-host title printed: $title"
    (cd "$place" && "$folder/bin/button-host" apply "$root/samples/sample.png" -o 出力.png \
        --settings 設定 -q) || fail "$name: bin/button-host apply failed"
fi

# The GIMP 3 plug-in's tarball: its files' properties here; scripts/check-gimp3-archive.sh runs it
# in GIMP 3.0 in the Debian 13 root when scripts/package-gimp3.sh makes it.
name=button-$version-gimp3-linux-x86_64
archive=$dist/$name.tar.gz
if [ ! -f "$archive" ]; then
    fail "no $name.tar.gz in $dist"
else
    place=$work/Entpacken
    mkdir -p "$place"
    tar -xzf "$archive" -C "$place" || fail "$name.tar.gz does not unpack"
    folder=$place/$name
    common_files "$folder" "$name"
    for file in button-gimp3 button.so libbuttonplatform.so; do
        path=$folder/button-gimp3/$file
        if [ ! -s "$path" ]; then
            fail "$name: no button-gimp3/$file"
            continue
        fi
        if readelf -S "$path" | grep -q ' \.debug_'; then fail "$name: $file keeps debug sections"; fi
        [ -s "$dist/button-$version-debug/gimp3-linux-x86_64/$file.debug" ] ||
            fail "$name: no debug file for $file beside the archives"
        runpath=$(readelf -d "$path" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
        [ -z "$runpath" ] || [ "$runpath" = '$ORIGIN' ] || fail "$name: $file has RUNPATH [$runpath]"
    done
    for text in "GIMP 3.0" "libgimp-3.0.so.0" "glibc 2." "GLIBCXX_3.4" "plug-ins/"; do
        has "$folder/README.txt" "$text" "$name README.txt"
    done
fi

[ $status = 0 ] && echo "archive test: the archives of $version pass"
exit $status
