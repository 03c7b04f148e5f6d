#!/usr/bin/env bash
# Builds the GIMP plug-in and installs it for the GIMP on this system: for GIMP 3.0 button-gimp3,
# for GIMP 2.10 button-gimp, each in a folder of its own name in a plug-ins folder, with the
# module (button.so) and the platform library it loads beside it. GIMP registers it at its next
# start: Filters > Decor > Button... for RGB and grayscale images.
#
# Usage: scripts/install-gimp-plugin.sh [--gimp 3|2] [PLUG_INS_FOLDER]
#   --gimp 3   for GIMP 3.0; default folder $GIMP3_DIRECTORY/plug-ins when GIMP3_DIRECTORY is set,
#              else ${XDG_CONFIG_HOME:-~/.config}/GIMP/3.0/plug-ins
#   --gimp 2   for GIMP 2.10; default folder $GIMP2_DIRECTORY/plug-ins when GIMP2_DIRECTORY is set,
#              else ${XDG_CONFIG_HOME:-~/.config}/GIMP/2.10/plug-ins
#   without --gimp: for each GIMP found on the path (gimp-3.0, gimp-2.10); with none found, GIMP
#   2.10 where the system's packages have it (Debian 12), else GIMP 3.0 (Debian 13). A folder
#   given with both GIMPs found needs --gimp to say which.
# As GIMP reads them, a relative GIMP3_DIRECTORY or GIMP2_DIRECTORY is taken from the home folder.
# BUTTON_BUILD_DIR names the build folder to build in and install from (default build; in the
# Debian 13 root of scripts/debian13-root.sh, build-debian13).
#
# The GIMP 3 plug-in is built against libgimp 3 (libgimp-3.0-dev), which Debian 12 does not have:
# there the script says where to get one instead of building.
set -euo pipefail
cd "$(dirname "$0")/.." || exit 1

say() { echo "install-gimp-plugin: $*" >&2; }
usage() {
    echo "usage: scripts/install-gimp-plugin.sh [--gimp 3|2] [PLUG_INS_FOLDER]" >&2
    exit 2
}

gimp=""
folder=""
while [ $# -gt 0 ]; do
    case $1 in
        --gimp)
            [ $# -ge 2 ] || usage
            gimp=$2
            shift 2
            ;;
        --gimp=*)
            gimp=${1#--gimp=}
            shift
            ;;
        -h | --help) usage ;;
        -*) usage ;;
        *)
            [ -z "$folder" ] || usage
            folder=$1
            shift
            ;;
    esac
done
case $gimp in
    "" | 2 | 3) ;;
    2.10) gimp=2 ;;
    3.0) gimp=3 ;;
    *)
        say "unknown GIMP version: $gimp (3 or 2)"
        usage
        ;;
esac

found() {  # found 3|2: that GIMP's program is on the path
    case $1 in
        3) command -v gimp-3.0 || command -v gimp-console-3.0 ;;
        2) command -v gimp-2.10 || command -v gimp-console-2.10 ;;
    esac >/dev/null
}
offered() {  # offered PACKAGE: the system's package lists have it
    command -v apt-cache >/dev/null && apt-cache show --no-all-versions "$1" >/dev/null 2>&1
}

if [ -n "$gimp" ]; then
    versions=("$gimp")
else
    versions=()
    found 3 && versions+=(3)
    found 2 && versions+=(2)
    if [ ${#versions[@]} -eq 0 ]; then
        # No GIMP yet: the one this system's packages give, which setup.sh then installs.
        if offered libgimp2.0-dev || ! offered libgimp-3.0-dev; then
            versions=(2)
        else
            versions=(3)
        fi
    fi
    if [ ${#versions[@]} -gt 1 ] && [ -n "$folder" ]; then
        say "GIMP 3.0 and GIMP 2.10 are both here: say which $folder is for (--gimp 3 or 2)"
        exit 2
    fi
fi

profile_of() {  # profile_of VARIABLE_VALUE VERSION_FOLDER: GIMP's profile folder, as GIMP finds it
    local value=$1
    if [ -z "$value" ]; then
        echo "${XDG_CONFIG_HOME:-$HOME/.config}/GIMP/$2"
    elif [[ $value == /* ]]; then
        echo "$value"
    else
        echo "$HOME/$value"
    fi
}

# In the Debian 13 root, build/ would be the Debian 12 machine's build.
default_build=build
[ -z "${BUTTON_IN_DEBIAN13:-}" ] || default_build="build-debian13"
build=${BUTTON_BUILD_DIR:-$default_build}

# A build configured before GIMP's development files were there knows no plug-in: configure it
# again (the cache keeps its other choices). A new build leaves the suites out, as ./run.sh does.
build_plugin() {  # build_plugin TARGET GIMP_NAME
    local target=$1 log=$build/install-gimp-plugin.log configure
    mkdir -p "$build"
    if [ ! -f "$build/build.ninja" ]; then
        configure=(cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUTTON_TESTS=OFF)
    elif ! grep -q "bin/$target:" "$build/build.ninja"; then
        configure=(cmake -S . -B "$build")
    else
        configure=(true)
    fi
    if ! "${configure[@]}" >"$log" 2>&1; then
        cat "$log" >&2
        say "the build did not configure (log in $log)"
        exit 1
    fi
    if ! grep -q "bin/$target:" "$build/build.ninja"; then
        say "the build found no development files of $2, so it has no $target (log in $log)"
        exit 1
    fi
    if ! cmake --build "$build" --target "$target" >>"$log" 2>&1; then
        cat "$log" >&2
        say "the build of $target failed (log in $log)"
        exit 1
    fi
}

place() {  # place PROGRAM PLUG_INS_FOLDER: the program in a folder of its name, the module beside
    local program=$1 target=$2/$1
    mkdir -p "$target"
    install -m 755 "$build/bin/$program" "$target/$program"
    # Not executable: GIMP 2.10 would try to start any executable file in the folder as a plug-in.
    install -m 644 "$build/bin/button.so" "$build/bin/libbuttonplatform.so" "$target/"
    echo "install-gimp-plugin: installed $target/$program"
}

# libgimp 3 is needed to build the GIMP 3 plug-in. Debian 13 has it (setup.sh installs it); a
# system without it (Debian 12) cannot build the plug-in, and a plug-in built elsewhere needs that
# system's newer C library anyway.
need_libgimp3() {
    pkg-config --exists gimp-3.0 gimpui-3.0 2>/dev/null && return 0
    if [ -z "${BUTTON_IN_DEBIAN13:-}" ] && offered libgimp-3.0-dev; then
        scripts/setup.sh gimp3
        pkg-config --exists gimp-3.0 gimpui-3.0 && return 0
    fi
    say "GIMP 3's development files (libgimp-3.0-dev) are not on this system, and its packages do
  not have them (Debian 12 has GIMP 2.10 only), so the GIMP 3 plug-in cannot be built here. Either
  - build and install it on a system with GIMP 3.0 (Debian 13 or later): this same command there;
  - or take the release archive that scripts/package.sh builds in a Debian 13 root,
    dist/button-VERSION-gimp3-linux-x86_64.tar.gz, to such a system and copy its button-gimp3
    folder into GIMP 3's plug-ins folder (its README.txt says what it needs);
  - or try it here in that root, where GIMP 3.0 runs headless or under xvfb-run (the root sees
    no display of this machine): scripts/debian13-root.sh shell, then this same command there.
  For GIMP 2.10: scripts/install-gimp-plugin.sh --gimp 2"
    return 1
}

# A GIMP whose plug-in cannot be built here leaves the other one installed, and the exit status 1.
status=0
for version in "${versions[@]}"; do
    if [ "$version" = 3 ]; then
        need_libgimp3 || {
            status=1
            continue
        }
        build_plugin button-gimp3 "GIMP 3.0"
        place button-gimp3 "${folder:-$(profile_of "${GIMP3_DIRECTORY:-}" 3.0)/plug-ins}"
    else
        [ -n "${BUTTON_IN_DEBIAN13:-}" ] || scripts/setup.sh gimp
        build_plugin button-gimp "GIMP 2.10"
        place button-gimp "${folder:-$(profile_of "${GIMP2_DIRECTORY:-}" 2.10)/plug-ins}"
    fi
done
exit $status
