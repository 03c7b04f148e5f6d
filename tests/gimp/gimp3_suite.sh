#!/usr/bin/env bash
# The GIMP 3 plug-in inside a real GIMP 3.0. One start of gimp-console-3.0, with a private profile
# in the build folder and a virtual display, runs every case of cases3.scm on the project's
# pictures; the dialog cases are driven with xdotool meanwhile. GIMP's results are then held to
# button-host's on the same pictures and values.
# Usage: tests/gimp/gimp3_suite.sh [BUILD_DIR]   (default build-debian13: a native build holding
#        button-gimp3, button-host and gimp_pictures, made where libgimp 3 is, as in the Debian 13
#        root of scripts/debian13-root.sh). Prints a line a check; exits 0 when every check holds.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
root=$(pwd)

# The dialog cases, on the virtual display while GIMP runs. The dialog has no window manager to
# move it: its fields and buttons are clicked where GIMP 3.0's procedure dialog puts them, from
# its bottom edge (the preview above them takes the picture's height), once its width is the one
# expected. The first dialog is grabbed until its preview shows what OK would make of the picture
# with the defaults (or a few seconds have passed), then gets a new tone and OK; the second gets
# OK as it opens; the third, over a selection, is grabbed likewise and cancelled; the fourth, over
# a feathered ellipse, is grabbed once its preview shows a render and holds still, and gets OK.
# Each next one is told from the one before by the picture that cases3.scm saves between them.
dialog_window() {  # the id of the dialog, once one shows
    local id
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --name '^Button$' 2>/dev/null | head -1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}
saved() {  # saved NAME: waits until cases3.scm has saved gimp/NAME
    for _ in $(seq 600); do
        [ -f "$work/gimp/$1" ] && return 0
        sleep 0.1
    done
    return 1
}
open_dialog() {  # sets window and bottom (its height) once the next dialog shows
    window=$(dialog_window) || return 1
    sleep 0.5
    local size
    size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
    echo "dialog size $size"
    [ "${size%x*}" = 378 ] || { echo "the dialog's layout is not the one expected"; return 1; }
    bottom=${size#*x}
}
click() {  # click X Y: in the dialog, Y counted up from its bottom edge
    xdotool mousemove --window "$window" "$1" $((bottom - $2)) click 1
}
grab_until() {  # grab_until SHOT PART: grabs the dialog until its preview shows PART
    for _ in $(seq 20); do
        sleep 0.3
        import -window "$window" "$work/$1"
        "$bin/gimp_pictures" contains "$work/$1" "$work/host/$2" && return 0
    done
    return 0
}
settled_grab() {  # settled_grab SHOT: the feathered dialog's preview, once it is drawn
    # What OK makes of it is not known yet, so the grabs go on while the preview shows the plain
    # picture under the selection's bounds (a render can take seconds to come on a busy machine),
    # then until two grabs a little apart agree.
    local shot=$work/$1
    for _ in $(seq 600); do
        [ -f "$work/feathered-bounds" ] && break
        sleep 0.1
    done
    # shellcheck disable=SC2046  # four numbers
    "$bin/gimp_pictures" crop "$work/pictures/rgb.png" "$work/feathered-plain.png" \
        $(cat "$work/feathered-bounds") || return 1
    for _ in $(seq 40); do
        sleep 0.3
        import -window "$window" "$shot"
        "$bin/gimp_pictures" contains "$shot" "$work/feathered-plain.png" 2>/dev/null || break
    done
    for _ in $(seq 20); do
        sleep 0.3
        import -window "$window" "$shot.again.png"
        cmp -s "$shot" "$shot.again.png" && break
        mv "$shot.again.png" "$shot"
    done
}
drive_dialogs() {
    local window bottom
    open_dialog || return 1
    grab_until preview.png preview.png
    click 130 147  # the tone's field
    xdotool key ctrl+a type 35
    xdotool key Tab sleep 0.3
    click 322 30  # OK
    saved dialog.png || return 1
    open_dialog || return 1
    click 322 30
    saved dialog-again.png || return 1
    open_dialog || return 1
    grab_until preview-selection.png preview-selection.png
    click 231 30  # Cancel
    saved cancelled.png || return 1
    open_dialog || return 1
    settled_grab preview-feathered.png
    click 322 30
}
if [ "${1:-}" = --gimp ]; then  # inside xvfb-run: GIMP and the driver
    work=$2 bin=$3
    HOME=$work GIMP3_DIRECTORY=$work/profile TMPDIR=$work/tmp \
        timeout 180 gimp-console-3.0 -i -d -f --batch-interpreter=plug-in-script-fu-eval \
        -b "(begin (define suite \"$work\") (load \"$root/tests/gimp/cases3.scm\"))" --quit \
        >"$work/gimp.log" 2>&1 &
    gimp=$!
    # A dialog left open would hold GIMP until its timeout.
    drive_dialogs "$work" >"$work/driver.log" 2>&1 || kill "$gimp" 2>/dev/null
    wait "$gimp"
    exit $?
fi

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
"$bin/gimp_pictures" crop "$work/pictures/rgb.png" "$work/pictures/selected.png" 40 30 70 50
# What the dialogs' previews must show: the whole picture with the defaults, and the selection
# with the values the first dialog left.
host "$work/pictures/rgb.png" preview.png 12 12 50 1
host "$work/pictures/selected.png" preview-selection.png 12 12 35 1

echo "gimp3 suite: running the cases in gimp-console-3.0"
xvfb-run -a -s "-screen 0 1024x768x24" "$root/tests/gimp/gimp3_suite.sh" --gimp "$work" "$bin"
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
# An int argument (3) with the words, bounds and default of the settings' table.
while IFS=$'\t' read -r key label help _ low high default; do
    check "the argument $key: the settings' label, help, bounds and default" registered \
        "\"$key\" \"$label\" \"$help\" 3 $low $high $default)"
done < <("$bin/setting_words")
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
host "$work/pictures/rgb.png" dialog.png 12 12 35 1
check "the dialog opens with the defaults and OK applies the tone typed in" \
    "$bin/gimp_pictures" same "$work/host/dialog.png" "$work/gimp/dialog.png"
host "$work/pictures/greya.png" last.png 12 12 35 1
check "a repeat takes the dialog's last values" "$bin/gimp_pictures" same "$work/host/last.png" \
    "$work/gimp/last.png"
check "the dialog opens again with its last values" "$bin/gimp_pictures" same \
    "$work/host/dialog.png" "$work/gimp/dialog-again.png"
check "Cancel leaves the picture as it was" "$bin/gimp_pictures" same "$work/pictures/rgb.png" \
    "$work/gimp/cancelled.png"
check "the dialog's preview shows what OK makes of the picture" \
    "$bin/gimp_pictures" contains "$work/preview.png" "$work/host/preview.png"
check "with a selection, the preview shows what OK makes of the selection" \
    "$bin/gimp_pictures" contains "$work/preview-selection.png" "$work/host/preview-selection.png"
feathered_preview() {  # the preview holds OK's result over the selection's bounds
    local bounds
    bounds=$(cat "$work/feathered-bounds" 2>/dev/null)
    [ -n "$bounds" ] || { echo "cases3.scm wrote no bounds"; return 1; }
    # shellcheck disable=SC2086  # four numbers
    "$bin/gimp_pictures" crop "$work/gimp/dialog-feathered.png" "$work/feathered-part.png" \
        $bounds &&
        "$bin/gimp_pictures" contains "$work/preview-feathered.png" "$work/feathered-part.png"
}
check "with a feathered selection the preview shows what OK makes of it, soft edges included" \
    feathered_preview
check "runs leave no folder behind" \
    test -z "$(find "$work/tmp" -mindepth 1 -name 'button-*' -print -quit)"

echo "gimp3 suite: $((checks - failures)) of $checks checks passed in $((SECONDS - start)) s"
[ $failures -eq 0 ]
