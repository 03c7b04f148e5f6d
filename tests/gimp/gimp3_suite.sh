#!/usr/bin/env bash
# The GIMP 3 plug-in inside a real GIMP 3.0. One headless start of gimp-console-3.0, with a private
# profile in the build folder, runs every case of cases3.scm on the project's pictures; GIMP's
# results are then held to button-host's on the same pictures and values.
# Usage: tests/gimp/gimp3_suite.sh [BUILD_DIR]   (default build-debian13: a native build holding
#        button-gimp3, button-host and gimp_pictures, made where libgimp 3 is, as in the Debian 13
#        root of scripts/debian13-root.sh). Prints a line a check; exits 0 when every check holds.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
root=$(pwd)

start=$SECONDS
build=$(cd "${1:-build-debian13}" && pwd) || exit 1
bin=$build/bin
work=$build/gimp3-suite
profile=$work/profile
rm -rf "$work"
mkdir -p "$work/pictures" "$work/gimp" "$work/host" "$work/settings" "$work/tmp" \
    "$profile/plug-ins"

failures=0
checks=0
check() {  # check NAME COMMAND...: one verdict line
    local name=$1 out
    shift
    checks=$((checks + 1))
    if out=$("$@" 2>&1); then
        echo "  ok      $name"
    else
        echo "  FAILED  $name: $out"
        failures=$((failures + 1))
    fi
}
settings() {  # settings W H T B: a folder holding those values, written by button-host
    local folder=$work/settings/$1-$2-$3-$4/
    [ -d "$folder" ] || "$bin/button-host" settings --settings "$folder" --width "$1" \
        --height "$2" --tone "$3" --blur "$4" >/dev/null
    echo "$folder"
}
host() {  # host PICTURE RESULT W H T B: button-host's result
    "$bin/button-host" apply "$1" -o "$work/host/$2" --settings "$(settings "$3" "$4" "$5" "$6")" \
        --force -q
}
logged() {  # logged LINE: the case log of cases3.scm holds LINE
    grep -qxF -- "$1" "$work/gimp-cases.log" || {
        echo "not in the case log: $(grep -F -- "${1%%:*}" "$work/gimp-cases.log" || echo none)"
        return 1
    }
}
in_gimp_log() {  # in_gimp_log TEXT: GIMP's output holds TEXT
    grep -qF -- "$1" "$work/gimp.log" || { echo "GIMP did not say: $1"; return 1; }
}

# The plug-in's folder as cmake installs it, moved from GIMP's folder into the private profile.
plugins=$(sed -n 's/^BUTTON_GIMP3_PLUGIN_DIR:PATH=//p' "$build/CMakeCache.txt")
if ! DESTDIR=$work/staged cmake --install "$build" --component gimp3 >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    exit 1
fi
cp -r "$work/staged$plugins/button-gimp3" "$profile/plug-ins/"

"$bin/gimp_pictures" make "$work/pictures" || exit 1

echo "gimp3 suite: running the cases in gimp-console-3.0"
HOME=$work GIMP3_DIRECTORY=$profile TMPDIR=$work/tmp \
    timeout 180 gimp-console-3.0 -i -d -f --batch-interpreter=plug-in-script-fu-eval \
    -b "(begin (define suite \"$work\") (load \"$root/tests/gimp/cases3.scm\"))" --quit \
    >"$work/gimp.log" 2>&1
status=$?
check "GIMP ran every case and quit (exit status $status)" test $status -eq 0
if [ $status -ne 0 ]; then
    echo "  GIMP's output ($work/gimp.log) ends:"
    tail -n 15 "$work/gimp.log" | sed 's/^/    /'
fi

# What GIMP recorded of the registration, in the profile's list of every plug-in's procedures.
registered() {  # registered TEXT: the record of plug-in-button holds TEXT
    sed -n '/(proc-def "plug-in-button"/,/^(plug-in-def/p' "$profile/pluginrc" | grep -qF -- "$1" ||
        { echo "not registered: $1"; return 1; }
}
check "the menu label is the module's title" registered '"Button..."'
check "the menu entry is in Filters > Decor" registered '(menu-path "<Image>/Filters/Decor")'
check "RGB and grey images, with or without alpha" registered '"RGB*, GRAY*"'
for argument in 'width" "_Left and right bands (px)" "Columns of the light and dark edges at the left and right" 3 1 100 12' \
    'height" "_Top and bottom bands (px)" "Rows of the light and dark bands at the top and bottom" 3 1 100 12' \
    'tone" "T_one (%)" "Strength of the mix, in percent" 3 0 100 50' \
    'blur" "_Blur passes" "Softening passes over the bevel" 3 0 10 1'; do
    check "the argument ${argument%%\"*}: label, help, bounds and default" registered "\"$argument)"
done
for case in "rgb.png 7 9 80 2" "rgba.png 12 12 50 1" "grey.png 30 5 100 4" "greya.png 3 15 65 0"; do
    read -r name w h t b <<<"$case"
    host "$work/pictures/$name" "$name" "$w" "$h" "$t" "$b"
    check "$name equals button-host's ($w $h $t $b)" "$bin/gimp_pictures" same \
        "$work/host/$name" "$work/gimp/$name"
done
host "$work/pictures/deep.png" deep.png 12 12 50 1
check "16 bits: unchanged pixels exact, changed ones button-host's 8-bit result" \
    "$bin/gimp_pictures" deep "$work/pictures/deep.png" "$work/host/deep.png" "$work/gimp/deep.png"
check "16 bits, tone 0: a copy to the last bit" "$bin/gimp_pictures" same \
    "$work/pictures/deep.png" "$work/gimp/deep-copy.png"

"$bin/gimp_pictures" crop "$work/pictures/rgb.png" "$work/pictures/selected.png" 40 30 70 50
host "$work/pictures/selected.png" selected.png 6 6 90 1
check "a selection is bevelled as a picture of its own, nothing outside it changes" \
    "$bin/gimp_pictures" framed "$work/pictures/rgb.png" "$work/gimp/selection.png" \
    "$work/host/selected.png" 40 30
"$bin/gimp_pictures" crop "$work/pictures/rgb.png" "$work/pictures/offset-part.png" 20 15 90 60
host "$work/pictures/offset-part.png" offset-part.png 6 6 90 1
check "a layer at an offset: the selection is found in the layer's coordinates" \
    "$bin/gimp_pictures" framed "$work/pictures/rgb.png" "$work/gimp/offset.png" \
    "$work/host/offset-part.png" 20 15
for i in 0 1; do
    check "two selected layers: layer $i equals button-host's" "$bin/gimp_pictures" same \
        "$work/host/rgba.png" "$work/gimp/two-layers-$i.png"
done

check "an indexed image is refused" logged "indexed: ok"
check "the refusal says how to convert the image" \
    in_gimp_log "convert this one first with Image > Mode > RGB"
for values in "0 12 50 1" "101 12 50 1" "12 0 50 1" "12 101 50 1" "12 12 -1 1" "12 12 101 1" \
    "12 12 50 -1" "12 12 50 11"; do
    # Script-Fu holds a call to the declared bounds before GIMP is asked.
    check "bad arguments ($values) give an error return" logged "bad arguments ($values): ok"
done
check "non-interactive runs leave no folder behind" \
    test -z "$(find "$work/tmp" -mindepth 1 -name 'button-*' -print -quit)"

echo "gimp3 suite: $((checks - failures)) of $checks checks passed in $((SECONDS - start)) s"
[ $failures -eq 0 ]
