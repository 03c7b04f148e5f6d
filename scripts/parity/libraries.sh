#!/usr/bin/env bash
# The outside libraries of every build: tests/libraries/library_check runs in the native build and
# in each other build (the Windows program under Wine, the WebAssembly one under node); every line
# the other build prints for a library the native build has too (the same name) must be the
# native one, byte for byte: the same versions of the libraries give the same encoded bytes and
# decoded pixels everywhere. A library one build lacks (libheif, libjxl) is left out of the
# comparison.
# Usage: scripts/parity/libraries.sh NATIVE_BUILD OTHER_BUILD...
#   (a Windows build needs Wine ready: scripts/with-wine.sh)
set -uo pipefail
if [ $# -lt 2 ]; then
    echo "usage: scripts/parity/libraries.sh NATIVE_BUILD OTHER_BUILD..." >&2
    exit 2
fi
native=$(cd "$1" && pwd) || exit 1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$native/bin/library_check" >"$work/native.out"; then
    echo "library parity: the native check failed" >&2
    cat "$work/native.out" >&2
    exit 1
fi

status=0
for build in "$@"; do
    other=$(cd "$build" && pwd) || exit 1
    if [ -f "$other/bin/library_check.exe" ]; then
        run=("$other/wine-run.sh" "$other/bin/library_check.exe")
    elif [ -f "$other/bin/library_check.js" ]; then
        run=(node "$other/bin/library_check.js")
    else
        echo "library parity: $build holds no library_check (.exe or .js)" >&2
        exit 1
    fi
    if ! "${run[@]}" </dev/null | tr -d '\r' >"$work/other.out"; then
        echo "library parity: the check of $build failed" >&2
        cat "$work/other.out" >&2
        status=1
        continue
    fi
    # Each line is named by its first 14 characters (the library and what was done with it).
    while IFS= read -r line; do
        name=${line:0:14}
        expected=$(grep -F -- "$name" "$work/native.out" | head -1)
        [ -n "$expected" ] || continue
        if [ "$line" != "$expected" ]; then
            echo "library parity: $build: '$line', natively '$expected'" >&2
            status=1
        fi
    done <"$work/other.out"
    if ! grep -qx "library check passed" "$work/other.out"; then
        echo "library parity: $build: the check did not pass" >&2
        status=1
    fi
done
exit $status
