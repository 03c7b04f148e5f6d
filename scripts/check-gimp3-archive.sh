#!/usr/bin/env bash
# Reads the GIMP 3 plug-in's release archive back, where GIMP 3.0 is (the Debian 13 root of
# scripts/debian13-root.sh): it holds exactly the plug-in's folder and the README, with the
# plug-in alone executable; the README names the C library the files really need; and the folder,
# copied as it is into a fresh GIMP 3 profile, registers and bevels samples/sample.png byte for
# byte as button-host does with the archive's own module.
# Usage: scripts/check-gimp3-archive.sh ARCHIVE BUTTON_HOST
# Prints a line a check; exits 0 when every check holds.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)
[ $# -eq 2 ] || {
    echo "usage: scripts/check-gimp3-archive.sh ARCHIVE BUTTON_HOST" >&2
    exit 2
}
archive=$1 host=$2
name=$(basename "$archive" .tar.gz)

failures=0
check() {  # check NAME COMMAND...: one verdict line
    local what=$1 out
    shift
    if out=$("$@" 2>&1); then
        echo "  ok      $what"
    else
        echo "  FAILED  $what: $out"
        failures=$((failures + 1))
    fi
}
same_text() {  # same_text EXPECTED ACTUAL
    [ "$1" = "$2" ] || { printf 'expected:\n%s\ngot:\n%s\n' "$1" "$2"; return 1; }
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "check-gimp3-archive: $archive"

# Kinds, the owner's execute bit, owners and names as tar lists them, in the order of the names.
listing=$(tar -tvzf "$archive" | awk '{print substr($1, 1, 1) substr($1, 4, 1), $2, $NF}' |
    LC_ALL=C sort -k3)
check "the archive holds the README, the licences and the plug-in's folder, nothing else" \
    same_text "dx 0/0 $name/
-- 0/0 $name/LICENSE
-- 0/0 $name/README.txt
-- 0/0 $name/THIRD-PARTY-NOTICES.txt
dx 0/0 $name/button-gimp3/
-x 0/0 $name/button-gimp3/button-gimp3
-- 0/0 $name/button-gimp3/button.so
-- 0/0 $name/button-gimp3/libbuttonplatform.so" "$listing"

tar -xzf "$archive" -C "$work"
folder=$work/$name/button-gimp3
readme=$work/$name/README.txt
glibc=$(objdump -T "$folder"/* | grep -o '(GLIBC_[0-9.]*)' | tr -d '()' | sed 's/^GLIBC_//' |
    sort -uV | tail -1)
check "the README names the C library the files need (glibc $glibc)" \
    grep -qF "glibc $glibc or newer" "$readme"
check "the README names GIMP 3.0" grep -qF "GIMP 3.0" "$readme"
check "the plug-in links GIMP 3's library" \
    bash -c "objdump -p '$folder/button-gimp3' | grep -qE 'NEEDED +libgimp-3\.0\.so'"
# The module finds its platform library beside itself wherever the folder goes.
check "the module finds its platform library in its own folder" \
    bash -c "objdump -p '$folder/button.so' | grep -qE '(RUNPATH|RPATH) +\\\$ORIGIN\$'"

# The folder in a fresh profile, as its README tells a user to put it; GIMP's result against
# button-host's with the archive's module and the same values.
profile=$work/profile
mkdir -p "$profile/plug-ins" "$work/tmp"
cp -r "$folder" "$profile/plug-ins/"
mkdir -p "$work/settings"
"$host" settings --settings "$work/settings/" --width 9 --height 14 --tone 70 --blur 2 >/dev/null
"$host" apply samples/sample.png -o "$work/host.png" --settings "$work/settings/" \
    --module "$folder/button.so" -q
HOME=$work TMPDIR=$work/tmp GIMP3_DIRECTORY=$profile timeout 120 gimp-console-3.0 -i -d -f \
    --batch-interpreter=plug-in-script-fu-eval -b "
(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$root/samples/sample.png\")))
       (layers (car (gimp-image-get-layers image))))
  (gimp-image-undo-disable image)
  (plug-in-button #:run-mode RUN-NONINTERACTIVE #:image image #:drawables layers
                  #:width 9 #:height 14 #:tone 70 #:blur 2)
  (file-png-export #:run-mode RUN-NONINTERACTIVE #:image image #:file \"$work/gimp.png\")
  (gimp-image-delete image))" --quit >"$work/gimp.log" 2>&1
status=$?
check "GIMP 3.0 ran the archive's plug-in (exit status $status)" \
    bash -c "[ $status -eq 0 ] && [ -f '$work/gimp.png' ] || { tail -n 15 '$work/gimp.log'; exit 1; }"
registered() {  # registered TEXT: GIMP's record of plug-in-button holds TEXT
    sed -n '/(proc-def "plug-in-button"/,/^(plug-in-def/p' "$profile/pluginrc" 2>/dev/null |
        grep -qF -- "$1" || { echo "not registered: $1"; return 1; }
}
check "the procedure is registered with its menu entry" \
    registered '(menu-path "<Image>/Filters/Decor")'
samples() {  # samples PICTURE RAW: the picture's 8-bit RGB samples into RAW
    magick "$1" -depth 8 "rgb:$2" || { echo "cannot read $1"; return 1; }
}
same_pixels() {  # same_pixels A B
    samples "$1" "$work/a.rgb" && samples "$2" "$work/b.rgb" && cmp "$work/a.rgb" "$work/b.rgb"
}
other_pixels() {  # other_pixels A B
    samples "$1" "$work/a.rgb" && samples "$2" "$work/b.rgb" || return 1
    if cmp -s "$work/a.rgb" "$work/b.rgb"; then
        echo "the same pixels"
        return 1
    fi
}
check "GIMP's result equals button-host's, byte for byte" \
    same_pixels "$work/host.png" "$work/gimp.png"
# A plug-in that ran nothing would leave the picture as it was.
check "the picture was bevelled" other_pixels samples/sample.png "$work/gimp.png"

[ $failures -eq 0 ] && echo "check-gimp3-archive: every check held" ||
    echo "check-gimp3-archive: $failures checks FAILED"
[ $failures -eq 0 ]
