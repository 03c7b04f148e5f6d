#!/usr/bin/env bash
# Opens the real options dialog of the Windows module under Wine on a virtual display and saves a
# picture of it, with the default settings, as docs/dialog.png.
# Usage: scripts/screenshot.sh [BUILD_DIR]   (default build-screenshot, a Windows build)
#        scripts/screenshot.sh --gimp [BUILD_DIR]   (default build, a native build)
#        scripts/screenshot.sh --gimp3 [BUILD_DIR]  (default build-debian13, made in the root)
#   --gimp: the GIMP 2.10 plug-in's dialog with its preview over samples/sample.png, as
#   docs/gimp-dialog.png, and the sample bevelled in GIMP within a selection, as docs/gimp-after.png
#   --gimp3: the GIMP 3 plug-in's dialog over samples/sample.png with the default values, as
#   docs/gimp3-dialog.png, taken in GIMP 3.0 in the Debian 13 root of scripts/debian13-root.sh
#
# The picture is taken in a Wine prefix of its own inside the build folder, so nothing the tests
# use is touched. The dialog is opened by tests/dialog/snapshot_host.cpp, which reports the
# dialog's rectangle once it is painted and cancels it a few seconds later.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

take() {  # on the virtual display: open the dialog, wait for its report, grab it
    local build=$1 folder=$2 winfolder=$3
    local report=$folder/report.txt
    # Booted on the virtual display, or the desktop would have none. The server and the services
    # that booting starts would otherwise hold this script's streams open.
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wineboot </dev/null >/dev/null 2>&1 || true
    # Wine draws the caption's close box as a glyph of its Marlett font, and without the font as
    # the letter "r". Debian ships the font in fonts-wine, in /usr/share/wine/fonts, but this Wine
    # reads fonts only from the prefix's Fonts folder and from fontconfig's folders, and neither
    # holds it: the prefix gets a copy.
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # With no window manager on the display, Wine draws the caption and frame itself only when
    # told that nobody else will.
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f \
        </dev/null >/dev/null 2>&1 || true
    /usr/lib/wine/wine64 "$build/bin/snapshot_host.exe" "$winfolder" 6 </dev/null >"$report" 2>&1 &
    local host=$!
    for _ in $(seq 100); do
        grep -q '^ready' "$report" 2>/dev/null && break
        sleep 0.1
    done
    local word left top right bottom
    # Wine writes the program's lines with carriage returns.
    read -r word left top right bottom < <(tr -d '\r' <"$report") || true
    if [ "${word:-}" != ready ]; then
        echo "screenshot: the dialog did not come up" >&2
        cat "$report" >&2
        return 1
    fi
    import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
        "$root/docs/dialog.png"
    wait "$host"
}
# The GIMP shots, on the virtual display: one start of gimp-console-2.10 with a profile of its own
# opens the dialog on the sample (grabbed once its preview is drawn, then cancelled), then filters
# the sample within a selection and saves the result.
take_gimp() {  # take_gimp WORK
    local work=$1 window
    HOME=$work GIMP2_DIRECTORY=$work/profile timeout 120 gimp-console-2.10 -i -d -f -n \
        --batch-interpreter=plug-in-script-fu-eval -b "
(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$root/samples/sample.png\" \"sample\")))
       (drawable (car (gimp-image-get-active-drawable image))))
  (gimp-image-undo-disable image)
  (catch #f (plug-in-button RUN-INTERACTIVE image drawable 12 12 50 1))
  (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 150 60 280 200)
  (plug-in-button RUN-NONINTERACTIVE image drawable 12 12 50 1)
  (file-png-save2 RUN-NONINTERACTIVE image drawable \"$root/docs/gimp-after.png\" \"after\"
                  0 9 0 0 0 0 0 0 0)
  (gimp-image-delete image))" -b '(gimp-quit 1)' >"$work/gimp.log" 2>&1 &
    local gimp=$!
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name '^Button$' 2>/dev/null | head -1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "screenshot: the GIMP dialog did not come up" >&2
        cat "$work/gimp.log" >&2
        return 1
    fi
    sleep 2  # the preview is drawn a moment after the dialog shows
    # shellcheck disable=SC2034  # xdotool's --shell output sets all six
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$root/docs/gimp-dialog.png"
    xdotool windowfocus --sync "$window" key Escape
    wait "$gimp"
}
# The GIMP 3 shot, on the virtual display in the Debian 13 root: gimp-console-3.0 with a fresh
# profile opens the dialog on the sample, which is grabbed once its preview is drawn, then
# cancelled. With no window manager the dialog has no frame, as the 2.10 one.
take_gimp3() {  # take_gimp3 WORK
    local work=$1 window
    HOME=$work GIMP3_DIRECTORY=$work/profile TMPDIR=$work/tmp \
        timeout 120 gimp-console-3.0 -i -d -f --batch-interpreter=plug-in-script-fu-eval -b "
(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$root/samples/sample.png\")))
       (layers (car (gimp-image-get-layers image))))
  (gimp-image-undo-disable image)
  (catch #f (plug-in-button #:run-mode RUN-INTERACTIVE #:image image #:drawables layers))
  (gimp-image-delete image))" --quit >"$work/gimp.log" 2>&1 &
    local gimp=$!
    for _ in $(seq 600); do
        window=$(xdotool search --onlyvisible --name '^Button$' 2>/dev/null | head -1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "screenshot: the GIMP 3 dialog did not come up" >&2
        cat "$work/gimp.log" >&2
        kill "$gimp" 2>/dev/null
        return 1
    fi
    sleep 3  # the preview is drawn a moment after the dialog shows
    # shellcheck disable=SC2034  # xdotool's --shell output sets all six
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$root/docs/gimp3-dialog.png"
    xdotool windowfocus --sync "$window" key Escape
    wait "$gimp"
}
# xvfb-run starts the grab through this same script, as exported functions do not survive sh.
if [ "${1:-}" = --take ]; then
    shift
    take "$@"
    exit
fi
if [ "${1:-}" = --take-gimp ]; then
    take_gimp "$2"
    exit
fi
if [ "${1:-}" = --take-gimp3 ]; then
    take_gimp3 "$2"
    exit
fi
if [ "${1:-}" = --gimp3 ]; then
    build=${2:-build-debian13}
    # GIMP 3.0 and its libgimp are in the Debian 13 root, not on this machine.
    if [ -z "${BUTTON_IN_DEBIAN13:-}" ]; then
        scripts/debian13-root.sh prepare
        exec scripts/debian13-root.sh run scripts/screenshot.sh --gimp3 "$build"
    fi
    work=$(mkdir -p "$build" && cd "$build" && pwd)/gimp3-screenshot
    rm -rf "$work"
    mkdir -p "$work/profile" "$work/tmp" docs
    BUTTON_BUILD_DIR=$build scripts/install-gimp-plugin.sh --gimp 3 "$work/profile/plug-ins"
    xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/screenshot.sh" --take-gimp3 "$work"
    echo "screenshot: saved docs/gimp3-dialog.png"
    exit
fi
if [ "${1:-}" = --gimp ]; then
    build=${2:-build}
    scripts/setup.sh test
    work=$(mkdir -p "$build" && cd "$build" && pwd)/gimp-screenshot
    rm -rf "$work"
    mkdir -p "$work/profile/gradients"
    # Pictures without metadata, so that they change only when their pixels do.
    printf '(export-%s no)\n' color-profile metadata-exif metadata-xmp metadata-iptc \
        >"$work/profile/gimprc"
    BUTTON_BUILD_DIR=$build scripts/install-gimp-plugin.sh --gimp 2 "$work/profile/plug-ins"
    xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/screenshot.sh" --take-gimp "$work"
    echo "screenshot: saved docs/gimp-dialog.png and docs/gimp-after.png"
    exit
fi

build=${1:-build-screenshot}
scripts/setup.sh test

if [ ! -f "$build/build.ninja" ] &&
    ! cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release >"$build.configure.log" 2>&1; then
    cat "$build.configure.log" >&2
    echo "screenshot: the Windows build did not configure (log in $build.configure.log)" >&2
    exit 1
fi
cmake --build "$build" --target button snapshot_host

build=$(cd "$build" && pwd)
export WINEPREFIX="$build/screenshot-prefix" WINEDEBUG=-all
folder=$(mktemp -d)
trap 'rm -rf "$folder"; wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
# Wine sees the Linux root as drive Z:, and the host passes folders ending with a separator.
winfolder="Z:$(printf '%s' "$folder" | tr / '\\')\\"

mkdir -p docs
xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/screenshot.sh" --take "$build" "$folder" "$winfolder"
echo "screenshot: saved docs/dialog.png"
