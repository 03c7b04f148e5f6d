#!/usr/bin/env bash
# The filter run from both builds: the parity host runs the native button.so and, under Wine, the
# Windows button.dll over the same images and settings; their outputs must match byte for byte.
# Usage: scripts/parity/module.sh NATIVE_BUILD WIN_BUILD (Wine ready: scripts/with-wine.sh)
set -uo pipefail
native=$(cd "$1" && pwd) || exit 1
windows=$(cd "$2" && pwd) || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/native" "$work/windows"

if ! "$native/bin/module_parity" "$work/native/" >"$work/native.out"; then
    echo "module parity: the native host failed" >&2
    exit 1
fi
# Wine maps the Linux root to drive Z:.
winfolder="Z:$(printf '%s' "$work/windows/" | tr / '\\')"
if ! "$windows/wine-run.sh" "$windows/bin/module_parity.exe" "$winfolder" >"$work/windows.out" \
    </dev/null; then
    echo "module parity: the Windows host failed" >&2
    exit 1
fi
if [ ! -s "$work/native.out" ]; then
    echo "module parity: no output" >&2
    exit 1
fi
if ! cmp "$work/native.out" "$work/windows.out"; then
    echo "module parity: outputs differ ($(stat -c %s "$work/native.out") native bytes," \
        "$(stat -c %s "$work/windows.out") Windows bytes)" >&2
    exit 1
fi
