#!/usr/bin/env bash
# The GIMP 3 plug-in inside a real GIMP 3.0. One start of gimp-console-3.0, with a private profile
# in the build folder and a virtual display, runs every case of cases3.scm on the project's
# pictures; the dialog cases are driven with xdotool meanwhile. GIMP's results are then held to
# button-host's on the same pictures and values. What this suite shares with gimp_suite.sh is in
# suite_harness.sh.
# Usage: tests/gimp/gimp3_suite.sh [BUILD_DIR]   (default build-debian13: a native build holding
#        button-gimp3, button-host and gimp_pictures, made where libgimp 3 is, as in the Debian 13
#        root of scripts/debian13-root.sh). Prints a line a check; exits 0 when every check holds.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
root=$(pwd)
cases=cases3.scm
# shellcheck source=tests/gimp/suite_harness.sh
source "$root/tests/gimp/suite_harness.sh"

# The dialog cases, on the virtual display while GIMP runs. The dialog has no window manager to
# move it: its fields and buttons are clicked where GIMP 3.0's procedure dialog puts them, from
# its bottom edge (the preview above them takes the picture's height), once its width is the one
# expected. The first dialog is grabbed until its preview shows what OK would make of the picture
# with the defaults (or a few seconds have passed), then gets a new tone and OK; the second gets
# OK as it opens; the third, over a selection, is grabbed likewise and cancelled; the fourth, over
# a feathered ellipse, is grabbed once its preview shows a render and holds still, and gets OK.
# Each next one is told from the one before by the picture that cases3.scm saves between them.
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
drive_dialogs() {
    local window bottom
    open_dialog || return 1
    grab_until "$window" preview.png preview.png
    click 130 147  # the tone's field
    xdotool key ctrl+a type 35
    xdotool key Tab sleep 0.3
    click 322 30  # OK
    wait_for "$work/gimp/dialog.png" || return 1
    open_dialog || return 1
    click 322 30
    wait_for "$work/gimp/dialog-again.png" || return 1
    open_dialog || return 1
    grab_until "$window" preview-selection.png preview-selection.png
    click 231 30  # Cancel
    wait_for "$work/gimp/cancelled.png" || return 1
    open_dialog || return 1
    settled_grab "$window" preview-feathered.png
    click 322 30
}
if [ "${1:-}" = --gimp ]; then  # inside xvfb-run: GIMP and the driver
    work=$2 bin=$3
    HOME=$work GIMP3_DIRECTORY=$work/profile TMPDIR=$work/tmp \
        timeout 180 gimp-console-3.0 -i -d -f --batch-interpreter=plug-in-script-fu-eval \
        -b "(begin (define suite \"$work\") (load \"$root/tests/gimp/$cases\"))" --quit \
        >"$work/gimp.log" 2>&1 &
    gimp=$!
    # A dialog left open would hold GIMP until its timeout.
    drive_dialogs >"$work/driver.log" 2>&1 || kill "$gimp" 2>/dev/null
    wait "$gimp"
    exit $?
fi

suite_start "${1:-build-debian13}" gimp3-suite pictures gimp host settings tmp profile/plug-ins

# The plug-in's folder as cmake installs it, moved from GIMP's folder into the private profile.
plugins=$(sed -n 's/^BUTTON_GIMP3_PLUGIN_DIR:PATH=//p' "$build/CMakeCache.txt")
if ! DESTDIR=$work/staged cmake --install "$build" --component gimp3 >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    exit 1
fi
cp -r "$work/staged$plugins/button-gimp3" "$profile/plug-ins/"

suite_pictures
# What the dialogs' previews must show: the whole picture with the defaults, and the selection
# with the values the first dialog left.
host "$work/pictures/rgb.png" preview.png 12 12 50 1
host "$work/pictures/selected.png" preview-selection.png 12 12 35 1

echo "gimp3 suite: running the cases in gimp-console-3.0"
cases_in_gimp "$root/tests/gimp/gimp3_suite.sh"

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
picture_checks
for i in 0 1; do
    check "two selected layers: layer $i equals button-host's" "$bin/gimp_pictures" same \
        "$work/host/rgba.png" "$work/gimp/two-layers-$i.png"
done

# The bad arguments' error returns come from Script-Fu, which holds a call to the declared bounds
# before GIMP is asked.
refusal_checks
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
check "with a feathered selection the preview shows what OK makes of it, soft edges included" \
    feathered_preview "$cases"
check "runs leave no folder behind" no_folder_left

summary "gimp3 suite"
