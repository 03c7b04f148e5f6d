#!/usr/bin/env bash
# The plug-in inside a real GIMP 2.10. One start of gimp-console-2.10, with a private profile in
# the build folder and a virtual display, runs every case of cases.scm on the project's pictures;
# the dialog cases are driven with xdotool meanwhile. GIMP's results are then held to button-host's
# on the same pictures and settings.
# Usage: tests/gimp/gimp_suite.sh [BUILD_DIR]   (default build: a native build holding button-gimp,
#        button-host and gimp_pictures). Prints a line a check; exits 0 when every check holds.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
root=$(pwd)

# The dialog cases, on the virtual display while GIMP runs: Escape on the first dialog; on the
# second, grabs of the dialog until its preview shows what OK would make of the picture with the
# saved settings (or a few seconds have passed), then a new tone typed into its field and OK; the
# third, with a rectangle selected, grabbed the same way and confirmed; the fourth, with a
# feathered ellipse, grabbed once its preview shows a render and holds still, and confirmed; the
# fifth, on a large grey picture, grabbed while renders run, then reset and confirmed. The first dialog comes up only
# when every run before it is over, and each later one only once cases.scm has saved what the one
# before left, so the user's settings file is copied at those points for the checks.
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
drive_dialogs() {  # drive_dialogs WORK BIN
    local work=$1 bin=$2 window
    window=$(dialog_window) || return 1
    cp "$work/profile/button/tavrel.dat" "$work/settings-before-dialogs.dat"
    sleep 0.5
    xdotool windowfocus --sync "$window" key Escape
    # X hands a new client the ids of one gone, so the second dialog is told from the first by
    # what cases.scm saves between them.
    for _ in $(seq 600); do
        [ -f "$work/gimp/cancelled.png" ] && break
        sleep 0.1
    done
    cp "$work/profile/button/tavrel.dat" "$work/settings-after-cancel.dat"
    window=$(dialog_window) || return 1
    for _ in $(seq 20); do
        sleep 0.3
        import -window "$window" "$work/preview.png"
        "$bin/gimp_pictures" contains "$work/preview.png" "$work/host/preview.png" && break
    done
    xdotool windowfocus --sync "$window" key alt+t ctrl+a type 35
    xdotool key Tab sleep 0.3 key alt+o
    # The third, with a rectangle selected: grabs until the preview shows what OK will make of it.
    wait_for "$work/gimp/dialog.png" || return 1
    window=$(dialog_window) || return 1
    cp "$work/profile/button/tavrel.dat" "$work/settings-after-ok.dat"
    for _ in $(seq 20); do
        sleep 0.3
        import -window "$window" "$work/preview-selection.png"
        "$bin/gimp_pictures" contains "$work/preview-selection.png" \
            "$work/host/preview-selection.png" && break
    done
    xdotool windowfocus --sync "$window" key alt+o
    # The fourth, with a feathered ellipse: what OK makes of it is not known yet, so the grabs go
    # on while the preview shows the plain picture under the selection's bounds (a render can take
    # seconds to come on a busy machine), then until two grabs a little apart agree.
    wait_for "$work/gimp/dialog-selection.png" || return 1
    window=$(dialog_window) || return 1
    settled_grab "$window" "$work/preview-feathered.png" "$bin"
    xdotool windowfocus --sync "$window" key alt+o
    # The fifth, on a large plain grey picture: once the bevel shows, each change is followed by
    # grabs as fast as they come while the new render runs; then Reset and OK.
    wait_for "$work/gimp/dialog-feathered.png" || return 1
    window=$(dialog_window) || return 1
    xdotool windowfocus --sync "$window" key alt+w ctrl+a type 100
    xdotool key Tab
    for _ in $(seq 30); do
        sleep 0.2
        import -window "$window" "$work/flicker/start.png"
        "$bin/gimp_pictures" plain "$work/flicker/start.png" 470 350 128 2>/dev/null || break
    done
    local shot=0
    for tone in 90 75 60 45; do
        xdotool key alt+t ctrl+a type "$tone"
        xdotool key Tab
        for _ in $(seq 10); do
            import -window "$window" "$work/flicker/$shot.png"
            shot=$((shot + 1))
        done
    done
    xdotool key alt+r sleep 0.3 key alt+o
}
settled_grab() {  # settled_grab WINDOW SHOT BIN: the feathered dialog's preview, once it is drawn
    local window=$1 shot=$2 bin=$3
    wait_for "$work/feathered-bounds" || return 1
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
wait_for() {  # wait_for FILE: true once it exists (within a minute)
    for _ in $(seq 600); do
        [ -f "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
if [ "${1:-}" = --gimp ]; then  # inside xvfb-run: GIMP and the driver
    work=$2
    drive_dialogs "$work" "$3" >"$work/driver.log" 2>&1 &
    driver=$!
    HOME=$work GIMP2_DIRECTORY=$work/profile TMPDIR=$work/tmp \
        timeout 180 gimp-console-2.10 -i -d -f -n --batch-interpreter=plug-in-script-fu-eval \
        -b "(begin (define suite \"$work\") (load \"$root/tests/gimp/cases.scm\"))" \
        -b '(gimp-quit 1)' >"$work/gimp.log" 2>&1
    status=$?
    kill "$driver" 2>/dev/null
    wait "$driver" 2>/dev/null
    exit $status
fi

start=$SECONDS
build=$(cd "${1:-build}" && pwd) || exit 1
bin=$build/bin
work=$build/gimp-suite
profile=$work/profile
rm -rf "$work"
mkdir -p "$work/pictures" "$work/gimp" "$work/host" "$work/settings" "$work/tmp" "$work/flicker" \
    "$profile/gradients"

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
logged() {  # logged LINE: the case log of cases.scm holds LINE
    grep -qxF -- "$1" "$work/gimp-cases.log" || {
        echo "not in the case log: $(grep -F -- "${1%%:*}" "$work/gimp-cases.log" || echo none)"
        return 1
    }
}
in_gimp_log() {  # in_gimp_log TEXT: GIMP's output holds TEXT
    grep -qF -- "$1" "$work/gimp.log" || { echo "GIMP did not say: $1"; return 1; }
}

# Installed as a user installs it; the cmake component installs the same files.
if ! BUTTON_BUILD_DIR=$build scripts/install-gimp-plugin.sh --gimp 2 "$profile/plug-ins" \
    >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    exit 1
fi
# The caller that lends plug-in-button a progress and counts it (progress_probe.cpp).
mkdir -p "$profile/plug-ins/progress_probe"
install -m 755 "$bin/progress_probe" "$profile/plug-ins/progress_probe/"
plugins=$(sed -n 's/^BUTTON_GIMP_PLUGIN_DIR:PATH=//p' "$build/CMakeCache.txt")
DESTDIR=$work/staged cmake --install "$build" --component gimp >/dev/null
same_files() {
    for f in button-gimp button.so libbuttonplatform.so; do
        cmp "$work/staged$plugins/button-gimp/$f" "$profile/plug-ins/button-gimp/$f" || return 1
    done
}
check "cmake --install --component gimp installs what the script installs" same_files

"$bin/gimp_pictures" make "$work/pictures" || exit 1
# The saved settings that "last values" and the dialog start from.
saved=$(settings 7 20 80 3)
mkdir -p "$profile/button"
cp "${saved}tavrel.dat" "$profile/button/tavrel.dat"
# What the dialog's preview must show of the whole picture, which fits in it, and of the part
# selected in the third dialog, with the settings the second leaves.
host "$work/pictures/rgb.png" preview.png 7 20 80 3
"$bin/gimp_pictures" crop "$work/pictures/rgb.png" "$work/pictures/dialog-part.png" 12 9 110 84
host "$work/pictures/dialog-part.png" preview-selection.png 7 20 35 3

echo "gimp suite: running the cases in gimp-console-2.10"
xvfb-run -a -s "-screen 0 1024x768x24" "$root/tests/gimp/gimp_suite.sh" --gimp "$work" "$bin"
status=$?
check "GIMP ran every case and quit (exit status $status)" test $status -eq 0
if [ $status -ne 0 ]; then
    echo "  GIMP's output ($work/gimp.log) ends:"
    tail -n 15 "$work/gimp.log" | sed 's/^/    /'
fi

# The full GIMP, for its progress (gimp-console has none): the probe's counts of the progress it
# lends plug-in-button for one non-interactive run, in GIMP's output.
echo "gimp suite: a call with a progress lent, in gimp-2.10"
HOME=$work GIMP2_DIRECTORY=$profile TMPDIR=$work/tmp xvfb-run -a -s "-screen 0 1024x768x24" \
    timeout 120 gimp-2.10 -d -f -n --batch-interpreter=plug-in-script-fu-eval -b "
    (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$work/pictures/rgb.png\" \"rgb.png\")))
           (drawable (car (gimp-image-get-active-drawable image)))
           (counts (test-button-progress RUN-NONINTERACTIVE image drawable)))
      (gimp-image-delete image)
      (let ((port (open-output-file \"$work/progress.log\")))
        (display (string-append \"started \" (number->string (car counts)) \", ended \"
                                (number->string (cadr counts))) port)
        (newline port)
        (close-output-port port)))" -b '(gimp-quit 1)' >"$work/gimp-progress.log" 2>&1
progress_counts() {
    grep -qxF "started 1, ended 1" "$work/progress.log" 2>/dev/null || {
        echo "the probe says: $(cat "$work/progress.log" 2>/dev/null || echo nothing; \
            grep -F Error "$work/gimp-progress.log")"
        return 1
    }
}
check "a caller's progress lent to plug-in-button is started once and ended" progress_counts

check "the menu entry is Filters > Decor > Button..." logged "menu: <Image>/Filters/Decor/Button..."
while IFS=$'\t' read -r key _ _ summary _; do
    check "the argument $key: its name and the settings' summary of it" logged \
        "argument: $key: $summary"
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

check "an indexed image is refused" logged "indexed: ok"
check "the refusal says how to convert the image" \
    in_gimp_log "convert this one first with Image > Mode > RGB"
for values in "0 12 50 1" "101 12 50 1" "12 0 50 1" "12 101 50 1" "12 12 -1 1" "12 12 101 1" \
    "12 12 50 -1" "12 12 50 11"; do
    check "bad arguments ($values) give an error return" logged "bad arguments ($values): ok"
done
check "the error names the value and its bounds" in_gimp_log "width must be 1 to 100, not 101"

host "$work/pictures/greya.png" last.png 7 20 80 3
check "last values: the saved settings" "$bin/gimp_pictures" same "$work/host/last.png" \
    "$work/gimp/last.png"
check "non-interactive runs leave the saved settings as they were" \
    cmp "${saved}tavrel.dat" "$work/settings-before-dialogs.dat"
check "non-interactive runs leave no folder behind" \
    test -z "$(find "$work/tmp" -mindepth 1 -name 'button-*' -print -quit)"

check "Cancel leaves the picture as it was" "$bin/gimp_pictures" same "$work/pictures/rgb.png" \
    "$work/gimp/cancelled.png"
check "Cancel leaves the saved settings as they were" cmp "${saved}tavrel.dat" \
    "$work/settings-after-cancel.dat"
check "the dialog's preview shows what OK makes of the picture with the saved settings" \
    "$bin/gimp_pictures" contains "$work/preview.png" "$work/host/preview.png"
host "$work/pictures/rgb.png" dialog.png 7 20 35 3
check "the dialog opens with the saved settings and OK applies the tone typed in" \
    "$bin/gimp_pictures" same "$work/host/dialog.png" "$work/gimp/dialog.png"
check "OK saves the dialog's settings" cmp "$(settings 7 20 35 3)tavrel.dat" \
    "$work/settings-after-ok.dat"
check "with a selection the preview shows what OK makes of the selected part" \
    "$bin/gimp_pictures" contains "$work/preview-selection.png" "$work/host/preview-selection.png"
check "with a selection OK bevels the selected part as the host does" \
    "$bin/gimp_pictures" framed "$work/pictures/rgb.png" "$work/gimp/dialog-selection.png" \
    "$work/host/preview-selection.png" 12 9
feathered_preview() {  # the preview holds OK's result over the selection's bounds
    local bounds
    bounds=$(cat "$work/feathered-bounds" 2>/dev/null)
    [ -n "$bounds" ] || { echo "cases.scm wrote no bounds"; return 1; }
    # shellcheck disable=SC2086  # four numbers
    "$bin/gimp_pictures" crop "$work/gimp/dialog-feathered.png" "$work/feathered-part.png" \
        $bounds &&
        "$bin/gimp_pictures" contains "$work/preview-feathered.png" "$work/feathered-part.png"
}
check "with a feathered selection the preview shows what OK makes of it, soft edges included" \
    feathered_preview
# A grab without the bevel holds the plain grey across the whole preview (480 x 360).
flickered() {
    local shots=0 plain=""
    for shot in "$work"/flicker/[0-9]*.png; do
        [ -f "$shot" ] || continue
        shots=$((shots + 1))
        if "$bin/gimp_pictures" plain "$shot" 470 350 128 2>/dev/null; then
            plain="$plain $(basename "$shot")"
        fi
    done
    [ $shots -ge 20 ] || { echo "only $shots grabs were taken"; return 1; }
    ! "$bin/gimp_pictures" plain "$work/flicker/start.png" 470 350 128 2>/dev/null ||
        { echo "the preview never showed the bevel"; return 1; }
    [ -z "$plain" ] || { echo "the plain picture showed in$plain of $shots grabs"; return 1; }
}
check "the preview keeps the last bevel on screen while the next one renders" flickered
check "Reset puts the defaults back (OK saved them)" cmp "$(settings 12 12 50 1)tavrel.dat" \
    "$profile/button/tavrel.dat"
check "a run mode other than the three is refused" logged "run mode 7: ok"
check "the refusal names the run modes" in_gimp_log "the run mode must be 0 (interactive)"

echo "gimp suite: $((checks - failures)) of $checks checks passed in $((SECONDS - start)) s"
[ $failures -eq 0 ]
