#!/usr/bin/env bash
# Runs every cross-build check in scripts/parity/: each gets the native and the Windows build
# folders and compares what the two builds give for the same input. Wine must be ready
# (scripts/with-wine.sh). Prints one line per check; exits non-zero if any differs.
# Usage: scripts/parity.sh NATIVE_BUILD WIN_BUILD
set -uo pipefail
if [ $# -ne 2 ]; then
    echo "usage: scripts/parity.sh NATIVE_BUILD WIN_BUILD" >&2
    exit 2
fi
"$(dirname "$0")/setup.sh" test || exit 1
native=$1 windows=$2
status=0
checks=0
shopt -s nullglob
for check in "$(dirname "$0")"/parity/*.sh; do
    checks=$((checks + 1))
    name=$(basename "$check" .sh)
    if bash "$check" "$native" "$windows"; then
        echo "parity $name: same output from both builds"
    else
        echo "parity $name: FAILED"
        status=1
    fi
done
if [ $checks -eq 0 ]; then
    echo "parity: no checks in $(dirname "$0")/parity"
    exit 1
fi
exit $status
