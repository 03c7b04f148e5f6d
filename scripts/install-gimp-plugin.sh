#!/usr/bin/env bash
# Builds the GIMP plug-in and installs it for GIMP 2.10: button-gimp/button-gimp in a plug-ins
# folder, with the module (button.so) and the platform library it loads beside it. GIMP registers
# it at its next start: Filters > Decor > Button... for RGB and grayscale images.
# Usage: scripts/install-gimp-plugin.sh [PLUG_INS_FOLDER]
#   default: the user's GIMP 2.10 plug-ins folder, $GIMP2_DIRECTORY/plug-ins when GIMP2_DIRECTORY
#   is set, else ${XDG_CONFIG_HOME:-~/.config}/GIMP/2.10/plug-ins
# BUTTON_BUILD_DIR names the build folder to build in and install from (default build).
set -euo pipefail
cd "$(dirname "$0")/.." || exit 1
scripts/setup.sh gimp

profile=${GIMP2_DIRECTORY:-${XDG_CONFIG_HOME:-$HOME/.config}/GIMP/2.10}
folder=${1:-$profile/plug-ins}
build=${BUTTON_BUILD_DIR:-build}

mkdir -p "$build"
log=$build/install-gimp-plugin.log
# A build configured before GIMP's development files were there knows no button-gimp: configure
# it again (the cache keeps its other choices). A new build leaves the suites out, as ./run.sh does.
if [ ! -f "$build/build.ninja" ]; then
    configure=(cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUTTON_TESTS=OFF)
elif ! grep -q 'bin/button-gimp:' "$build/build.ninja"; then
    configure=(cmake -S . -B "$build")
else
    configure=(true)
fi
if ! "${configure[@]}" >"$log" 2>&1 ||
    ! cmake --build "$build" --target button-gimp >>"$log" 2>&1; then
    cat "$log" >&2
    echo "install-gimp-plugin: the build failed (log in $log)" >&2
    exit 1
fi

target=$folder/button-gimp
mkdir -p "$target"
install -m 755 "$build/bin/button-gimp" "$target/button-gimp"
# Not executable: GIMP would try to start any executable file in the folder as a plug-in.
install -m 644 "$build/bin/button.so" "$build/bin/libbuttonplatform.so" "$target/"
echo "install-gimp-plugin: installed $target/button-gimp"
