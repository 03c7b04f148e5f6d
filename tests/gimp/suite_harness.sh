# shellcheck shell=bash
# suite_harness.sh: what the two GIMP suites share, sourced by both (gimp_suite.sh for GIMP 2.10,
# gimp3_suite.sh for GIMP 3.0): the suite's folders, the verdict lines and the summary, the
# settings folders and button-host's results that GIMP's are held to, the run of the cases on a
# virtual display, the checks both plug-ins answer alike, and the dialog driver's waits and screen
# grabs. Each suite keeps the rest: how its GIMP starts and quits, how its dialogs are worked, and
# the cases of its own plug-in.
# suite_start sets start, build, bin, work and profile, which the functions below read.

# The virtual display GIMP and its dialogs are shown on.
virtual_screen="-screen 0 1024x768x24"

suite_start() {  # suite_start BUILD NAME FOLDER...: an empty BUILD/NAME holding the FOLDERs
    start=$SECONDS
    build=$(cd "$1" && pwd) || exit 1
    bin=$build/bin
    work=$build/$2
    # shellcheck disable=SC2034  # the suite's own lines use it
    profile=$work/profile
    shift 2
    rm -rf "$work"
    mkdir -p "${@/#/$work/}"
    failures=0
    checks=0
}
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
summary() {  # summary LABEL: the suite's last line; true when every check held
    echo "$1: $((checks - failures)) of $checks checks passed in $((SECONDS - start)) s"
    [ "$failures" -eq 0 ]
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
logged() {  # logged LINE: the case log the suite's cases write holds LINE
    grep -qxF -- "$1" "$work/gimp-cases.log" || {
        echo "not in the case log: $(grep -F -- "${1%%:*}" "$work/gimp-cases.log" || echo none)"
        return 1
    }
}
in_gimp_log() {  # in_gimp_log TEXT: GIMP's output holds TEXT
    grep -qF -- "$1" "$work/gimp.log" || { echo "GIMP did not say: $1"; return 1; }
}
no_folder_left() {  # the plug-in's private folders are gone from GIMP's temporary folder
    test -z "$(find "$work/tmp" -mindepth 1 -name 'button-*' -print -quit)"
}

suite_pictures() {  # the pictures the cases open, and the part of one that both select
    "$bin/gimp_pictures" make "$work/pictures" || exit 1
    "$bin/gimp_pictures" crop "$work/pictures/rgb.png" "$work/pictures/selected.png" 40 30 70 50
}
cases_in_gimp() {  # cases_in_gimp SUITE: SUITE --gimp on the virtual display, and its verdict
    xvfb-run -a -s "$virtual_screen" "$1" --gimp "$work" "$bin"
    local status=$?
    check "GIMP ran every case and quit (exit status $status)" test $status -eq 0
    if [ $status -ne 0 ]; then
        echo "  GIMP's output ($work/gimp.log) ends:"
        tail -n 15 "$work/gimp.log" | sed 's/^/    /'
    fi
}

# The checks both plug-ins answer alike: every kind of picture, the same as button-host's with
# the same settings; a selection, and a layer at an offset.
picture_checks() {
    local case name w h t b
    for case in "rgb.png 7 9 80 2" "rgba.png 12 12 50 1" "grey.png 30 5 100 4" \
        "greya.png 3 15 65 0"; do
        read -r name w h t b <<<"$case"
        host "$work/pictures/$name" "$name" "$w" "$h" "$t" "$b"
        check "$name equals button-host's ($w $h $t $b)" "$bin/gimp_pictures" same \
            "$work/host/$name" "$work/gimp/$name"
    done
    host "$work/pictures/deep.png" deep.png 12 12 50 1
    check "16 bits: unchanged pixels exact, changed ones button-host's 8-bit result" \
        "$bin/gimp_pictures" deep "$work/pictures/deep.png" "$work/host/deep.png" \
        "$work/gimp/deep.png"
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
}
refusal_checks() {  # an indexed image, and each value out of its bounds, refused
    local values
    check "an indexed image is refused" logged "indexed: ok"
    check "the refusal says how to convert the image" \
        in_gimp_log "convert this one first with Image > Mode > RGB"
    for values in "0 12 50 1" "101 12 50 1" "12 0 50 1" "12 101 50 1" "12 12 -1 1" "12 12 101 1" \
        "12 12 50 -1" "12 12 50 11"; do
        check "bad arguments ($values) give an error return" logged "bad arguments ($values): ok"
    done
}
# The feathered dialog's preview holds OK's result over the selection's bounds, which the suite's
# Script-Fu file CASES writes down (and is named when it did not).
feathered_preview() {  # feathered_preview CASES
    local bounds
    bounds=$(cat "$work/feathered-bounds" 2>/dev/null)
    [ -n "$bounds" ] || { echo "$1 wrote no bounds"; return 1; }
    # shellcheck disable=SC2086  # four numbers
    "$bin/gimp_pictures" crop "$work/gimp/dialog-feathered.png" "$work/feathered-part.png" \
        $bounds &&
        "$bin/gimp_pictures" contains "$work/preview-feathered.png" "$work/feathered-part.png"
}

# The dialog driver, on the virtual display while GIMP runs the cases.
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
wait_for() {  # wait_for FILE: true once it exists (within a minute)
    for _ in $(seq 600); do
        [ -f "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
grab_until() {  # grab_until WINDOW SHOT PART: grabs of the dialog until its preview shows PART
    # A render takes a moment to come; a few seconds without it leave the last grab for the check
    # to judge.
    for _ in $(seq 20); do
        sleep 0.3
        import -window "$1" "$work/$2"
        "$bin/gimp_pictures" contains "$work/$2" "$work/host/$3" && return 0
    done
    return 0
}
settled_grab() {  # settled_grab WINDOW SHOT: the feathered dialog's preview, once it is drawn
    # What OK makes of it is not known yet, so the grabs go on while the preview shows the plain
    # picture under the selection's bounds (a render can take seconds to come on a busy machine),
    # then until two grabs a little apart agree.
    local window=$1 shot=$work/$2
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
