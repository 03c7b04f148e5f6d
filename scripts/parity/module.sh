#!/usr/bin/env bash
# The filter run from every build: the parity host runs the native button.so and, in each other
# build, that build's module (the Windows button.dll under Wine, the WebAssembly build under node)
# over the same images and settings; every output must match the native one byte for byte.
# Usage: scripts/parity/module.sh NATIVE_BUILD OTHER_BUILD...
#   (a Windows build needs Wine ready: scripts/with-wine.sh)
set -uo pipefail
if [ $# -lt 2 ]; then
    echo "usage: scripts/parity/module.sh NATIVE_BUILD OTHER_BUILD..." >&2
    exit 2
fi
native=$(cd "$1" && pwd) || exit 1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/native"

if ! "$native/bin/module_parity" "$work/native/" >"$work/native.out"; then
    echo "module parity: the native host failed" >&2
    exit 1
fi
if [ ! -s "$work/native.out" ]; then
    echo "module parity: no output" >&2
    exit 1
fi

status=0
count=0
for build in "$@"; do
    other=$(cd "$build" && pwd) || exit 1
    count=$((count + 1))
    name=other$count
    mkdir -p "$work/$name"
    if [ -f "$other/bin/module_parity.exe" ]; then
        # Wine maps the Linux root to drive Z:.
        folder="Z:$(printf '%s' "$work/$name/" | tr / '\\')"
        run=("$other/wine-run.sh" "$other/bin/module_parity.exe" "$folder")
    elif [ -f "$other/bin/module_parity.js" ]; then
        run=(node "$other/bin/module_parity.js" "$work/$name/")
    else
        echo "module parity: $build holds no parity host (bin/module_parity.exe or .js)" >&2
        exit 1
    fi
    if ! "${run[@]}" >"$work/$name.out" </dev/null; then
        echo "module parity: the host of $build failed" >&2
        status=1
    elif ! cmp "$work/native.out" "$work/$name.out"; then
        echo "module parity: $build differs from the native build ($(stat -c %s \
            "$work/native.out") native bytes, $(stat -c %s "$work/$name.out") bytes)" >&2
        status=1
    fi
done
exit $status
