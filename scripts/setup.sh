#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Button; does nothing when all is
# there. Runs as root, or through sudo.
set -euo pipefail

packages=(
    cmake ninja-build g++ make               # native build
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64  # Windows
    wine64 xvfb xauth                        # running the Windows build, dialogs on a virtual display
    googletest                               # test framework, built from source for each target
)
if [ -f "$(dirname "$0")/packages.txt" ]; then
    # Later additions (image libraries, benchmark, fuzzing tools), one package a line.
    while read -r line; do
        line=${line%%#*}
        for p in $line; do packages+=("$p"); done
    done <"$(dirname "$0")/packages.txt"
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
