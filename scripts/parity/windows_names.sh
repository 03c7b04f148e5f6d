#!/usr/bin/env bash
# The Windows host as a Windows user meets it: installed in a folder named in Japanese with an
# emoji, pictures and folders named in Japanese, Cyrillic, accented Latin and emoji, a profile
# folder (APPDATA) outside the ANSI code page, a path of more than 300 characters, wildcards that
# the program expands itself, and DLLs that are not the filter. Every picture it writes must be
# byte for byte what NATIVE_BUILD's host writes for the same input and settings, every message
# the same UTF-8 text.
# Usage: scripts/parity/windows_names.sh NATIVE_BUILD WIN_BUILD
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=$(cd "$1" && pwd)/bin/button-host
win_build=$(cd "$2" && pwd)
wine_run=$win_build/wine-run.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

status=0
fail() {
    echo "windows names: $*" >&2
    status=1
}
# The same file from both hosts.
same() {  # same NATIVE_FILE WINDOWS_FILE WHAT
    if [ ! -f "$2" ]; then
        fail "$3: the Windows host wrote no $2"
    elif ! cmp -s "$1" "$2"; then
        fail "$3: $2 differs from the native host's $1"
    fi
}
# Windows paths of this folder's files, as a Windows program is given them (Wine maps / to Z:).
winpath() {
    printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"
}

install='写真 ツール 🙂'
mkdir "$install"
cp "$win_build/bin/button-host.exe" "$win_build/bin/button.dll" "$install/"
host=$install/button-host.exe
run() {  # run ARGUMENTS... : the installed Windows host, its standard input closed
    "$wine_run" "$host" "$@" </dev/null
}

# Inputs in four scripts, in two formats.
mkdir in
cp "$root/samples/sample.png" 'in/写真 テスト.png'
cp "$root/samples/sample.png" 'in/Фото.png'
{ printf 'P6\n61 43\n255\n'; head -c $((61 * 43 * 3)) /dev/urandom; } >'in/Été à Noël.ppm'
{ printf 'P5\n37 29\n255\n'; head -c $((37 * 29)) /dev/urandom; } >'in/🙂 smile.pgm'
settings='Настройки 設定'
"$native" settings --settings "n-$settings" --width 17 --height 9 --tone 70 --blur 2 >/dev/null

# One picture at a time: a name in each script in and out, settings from a folder whose name the
# module can only open by its short name.
for input in in/*; do
    base=$(basename "$input")
    "$native" apply "$input" -o "n-$base.png" --settings "n-$settings" -q
    mkdir -p "w-$settings"
    cp "n-$settings/tavrel.dat" "w-$settings/"
    run apply "$input" -o "w-出力 $base.png" --settings "w-$settings" -q ||
        fail "apply $input exited $?"
    same "n-$base.png" "w-出力 $base.png" "$input"
done
# A settings folder not made yet, with a name outside the code page: the defaults, and no folder
# made by reading.
"$native" apply 'in/Фото.png' -o n-defaults.png --settings 'n-нет' -q
run apply 'in/Фото.png' -o w-defaults.png --settings 'w-нет 設定' -q || fail "apply with no settings folder exited $?"
same n-defaults.png w-defaults.png "a settings folder not made yet"
[ ! -e 'w-нет 設定' ] || fail "apply made the settings folder"
# The settings file the Windows host writes into such a folder is the native one's.
run settings --settings 'Ёлка' --width 17 --height 9 --tone 70 --blur 2 >/dev/null ||
    fail "settings into Ёлка exited $?"
same "n-$settings/tavrel.dat" 'Ёлка/tavrel.dat' "settings"

# APPDATA in a profile named outside the code page: set through cmd, since Wine sets APPDATA
# itself for the programs it starts. The program's folder has no blank so that cmd needs no
# quotes around it.
mkdir '写真ツール' '李明 Ёлка 🙂'
cp "$install/button-host.exe" "$install/button.dll" '写真ツール/'
appdata=$(winpath '李明 Ёлка 🙂')
"$wine_run" cmd /c "set APPDATA=$appdata&& 写真ツール\\button-host.exe" settings --width 17 \
    --height 9 --tone 70 --blur 2 </dev/null >appdata.out || fail "settings under APPDATA exited $?"
same "n-$settings/tavrel.dat" '李明 Ёлка 🙂/Button/tavrel.dat' "APPDATA"
if ! grep -qF "folder $appdata\\Button\\" appdata.out; then
    fail "settings named another folder than APPDATA's: $(head -n 1 appdata.out)"
fi
"$wine_run" cmd /c "set APPDATA=$appdata&& 写真ツール\\button-host.exe" apply 'in\Фото.png' \
    -o 'appdata.png' -q </dev/null || fail "apply under APPDATA exited $?"
same 'n-Фото.png.png' appdata.png "apply with the settings in APPDATA"

# Wildcards, which the Windows host expands itself: '*' and '?', with a folder in front, the
# matches in name order, into a folder named in Cyrillic; a parallel batch too, whose workers are
# started with the matches on their command lines.
"$native" apply in/*.png --out-dir n-star --settings "n-$settings" -q
run apply 'in\*.png' --out-dir 'w-звезда' --settings "w-$settings" -q || fail "apply in\\*.png exited $?"
diff -r n-star 'w-звезда' >/dev/null || fail "in\\*.png gave other files than the native host"
"$native" apply in/* --out-dir n-all -j 1 --settings "n-$settings" -q
run apply 'in/*' --out-dir 'w-все' -j 3 --settings "w-$settings" -q || fail "apply in/* -j 3 exited $?"
diff -r n-all 'w-все' >/dev/null || fail "in/* -j 3 gave other files than the native host"
run apply 'in/Ф?то.png' -o 'w-question.png' --settings "w-$settings" -q || fail "Ф?то.png exited $?"
same 'n-Фото.png.png' w-question.png "the pattern Ф?то.png"
# No match: an error naming the pattern. A quoted pattern is a name (Wine quotes an argument
# with a blank), so it is opened as one.
run apply 'in/nothing*.png' -o x.png 2>nomatch.err
code=$?
[ $code = 1 ] || fail "a pattern matching nothing exited $code, not 1"
grep -q '^button-host: in/nothing\*\.png: no file matches' nomatch.err ||
    fail "a pattern matching nothing said: $(cat nomatch.err)"
run apply 'in/写真 *.png' -o x.png 2>quoted.err
grep -q '^button-host: in/写真 \*\.png: cannot open' quoted.err ||
    fail "a quoted pattern was not taken as a name: $(cat quoted.err)"

# Messages: UTF-8 text in a pipe, the native host's words.
"$native" apply 'in/Ёлка нет.png' -o x.png 2>n-missing.err
run apply 'in/Ёлка нет.png' -o x.png 2>w-missing.err
diff n-missing.err <(tr -d '\r' <w-missing.err) >/dev/null ||
    fail "a message naming a missing file differs: $(od -c w-missing.err | head -n 3)"

# On a console the same words as characters (WriteConsoleW): Wine gives a program a console when
# its output is a terminal, here the one script(1) makes.
cat >console.sh <<EOF
exec "$wine_run" "$host" apply 'in/Ёлка нет.png' -o x.png -q
EOF
script -qec 'bash console.sh' /dev/null </dev/null 2>&1 | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' |
    tr -d '\r' >console.err
grep -qxF "$(cat n-missing.err)" console.err ||
    fail "a message on a console differs: $(od -c console.err | head -n 3)"

# A path of more than 300 characters: read, written, a folder made there, and a failed write that
# leaves no temporary file behind.
long=$(printf 'a%.0s' {1..80})/$(printf 'é%.0s' {1..80})/$(printf '写%.0s' {1..80})/$(printf 'z%.0s' {1..70})
mkdir -p "$long"
[ ${#long} -gt 300 ] || fail "the long path is only ${#long} characters"
cp 'in/Фото.png' "$long/in.png"
run apply "$long/in.png" -o "$long/out.png" --settings "w-$settings" -q || fail "apply in the long path exited $?"
same 'n-Фото.png.png' "$long/out.png" "a path of ${#long} characters"
run apply "$long/in.png" --out-dir "$long/new/folder" --settings "w-$settings" -q ||
    fail "--out-dir in the long path exited $?"
same 'n-Фото.png.png' "$long/new/folder/in.png" "a folder made in a path of ${#long} characters"
mkdir "$long/taken.png"
run apply "$long/in.png" -o "$long/taken.png" --force -q 2>/dev/null && fail "writing over a folder succeeded"
# Installed there too: the program finds its own folder and loads the module from it.
cp "$install/button-host.exe" "$install/button.dll" "$long/"
title=$("$wine_run" "$long/button-host.exe" title </dev/null 2>&1 | tr -d '\r')
[ "$title" = Button ] || fail "installed in the long path, title printed: $title"
leftover=$(find . -name '*.tmp')
[ -z "$leftover" ] || fail "a failed write left $leftover"

# DLLs that are not the filter: a system DLL (its exports 1 to 3 are other functions) and one of
# the other width, each with a plain message. The other width's DLL is the cross compiler's own
# runtime DLL: a prefix holds 32-bit system DLLs only where Wine's 32-bit loader can run, which a
# kernel without 32-bit support cannot.
case $(file -b "$host") in
    PE32+*) other=i686-w64-mingw32-gcc ;;
    *) other=x86_64-w64-mingw32-gcc ;;
esac
cp "$("$other" -print-file-name=libwinpthread-1.dll)" other-width.dll
run title --module 'C:\windows\system32\kernel32.dll' 2>kernel32.err
code=$?
[ $code = 1 ] && grep -q 'not a filter module' kernel32.err ||
    fail "kernel32.dll as the module: exit $code, $(cat kernel32.err)"
run title --module other-width.dll 2>width.err
code=$?
[ $code = 1 ] && grep -q "other-width.dll: cannot load the module: not a [0-9]*-bit DLL (a program loads only DLLs of its own width)" width.err &&
    ! grep -q '%' width.err || fail "a DLL of the other width: exit $code, $(cat width.err)"

exit $status
