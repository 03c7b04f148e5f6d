#!/usr/bin/env bash
# The plug-in inside a real GIMP 2.10. One start of gimp-console-2.10, with a private profile in
# the build folder and a virtual display, runs every case of cases.scm on the project's pictures;
# the dialog cases are driven with xdotool meanwhile. GIMP's results are then held to button-host's
# on the same pictures and settings. What this suite shares with gimp3_suite.sh is in
# suite_harness.sh.
# Usage: tests/gimp/gimp_suite.sh [BUILD_DIR]   (default build: a native build holding button-gimp,
#        button-host and gimp_pictures). Prints a line a check; exits 0 when every check holds.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
root=$(pwd)
cases=cases.scm
# shellcheck source=tests/gimp/suite_harness.sh
source "$root/tests/gimp/suite_harness.sh"

# The dialog cases, on the virtual display while GIMP runs: Escape on the first dialog; on the
# second, grabs of the dialog until its preview shows what OK would make of the picture with the
# saved settings (or a few seconds have passed), then a new tone typed into its field and OK; the
# third, with a rectangle selected, grabbed the same way and confirmed; the fourth, with a
# feathered ellipse, grabbed once its preview shows a render and holds still, and confirmed; the
# fifth, on a large grey picture, grabbed while renders run, then reset and confirmed. The first dialog comes up only
# when every run before it is over, and each later one only once cases.scm has saved what the one
# before left, so the user's settings file is copied at those points for the checks.
drive_dialogs() {
    local window
    window=$(dialog_window) || return 1
    cp "$work/profile/button/tavrel.dat" "$work/settings-before-dialogs.dat"
    sleep 0.5
    xdotool windowfocus --sync "$window" key Escape
    # X hands a new client the ids of one gone, so the second dialog is told from the first by
    # what cases.scm saves between them.
    wait_for "$work/gimp/cancelled.png"
    cp "$work/profile/button/tavrel.dat" "$work/settings-after-cancel.dat"
    window=$(dialog_window) || return 1
    grab_until "$window" preview.png preview.png
    xdotool windowfocus --sync "$window" key alt+t ctrl+a type 35
    xdotool key Tab sleep 0.3 key alt+o
    # The third, with a rectangle selected: grabs until the preview shows what OK will make of it.
    wait_for "$work/gimp/dialog.png" || return 1
    window=$(dialog_window) || return 1
    cp "$work/profile/button/tavrel.dat" "$work/settings-after-ok.dat"
    grab_until "$window" preview-selection.png preview-selection.png
    xdotool windowfocus --sync "$window" key alt+o
    # The fourth, with a feathered ellipse, grabbed once its preview is drawn.
    wait_for "$work/gimp/dialog-selection.png" || return 1
    window=$(dialog_window) || return 1
    settled_grab "$window" preview-feathered.png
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
if [ "${1:-}" = --gimp ]; then  # inside xvfb-run: GIMP and the driver
    work=$2 bin=$3
    drive_dialogs >"$work/driver.log" 2>&1 &
    driver=$!
    HOME=$work GIMP2_DIRECTORY=$work/profile TMPDIR=$work/tmp \
        timeout 180 gimp-console-2.10 -i -d -f -n --batch-interpreter=plug-in-script-fu-eval \
        -b "(begin (define suite \"$work\") (load \"$root/tests/gimp/$cases\"))" \
        -b '(gimp-quit 1)' >"$work/gimp.log" 2>&1
    status=$?
    kill "$driver" 2>/dev/null
    wait "$driver" 2>/dev/null
    exit $status
fi

suite_start "${1:-build}" gimp-suite pictures gimp host settings tmp flicker profile/gradients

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

suite_pictures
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
cases_in_gimp "$root/tests/gimp/gimp_suite.sh"

# The full GIMP, for its progress (gimp-console has none): the probe's counts of the progress it
# lends plug-in-button for one non-interactive run, in GIMP's output.
echo "gimp suite: a call with a progress lent, in gimp-2.10"
HOME=$work GIMP2_DIRECTORY=$profile TMPDIR=$work/tmp xvfb-run -a -s "$virtual_screen" \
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
picture_checks

refusal_checks
check "the error names the value and its bounds" in_gimp_log "width must be 1 to 100, not 101"

host "$work/pictures/greya.png" last.png 7 20 80 3
check "last values: the saved settings" "$bin/gimp_pictures" same "$work/host/last.png" \
    "$work/gimp/last.png"
check "non-interactive runs leave the saved settings as they were" \
    cmp "${saved}tavrel.dat" "$work/settings-before-dialogs.dat"
check "non-interactive runs leave no folder behind" no_folder_left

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
check "with a feathered selection the preview shows what OK makes of it, soft edges included" \
    feathered_preview "$cases"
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

summary "gimp suite"
