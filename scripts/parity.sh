#!/usr/bin/env bash
# Runs every cross-build check in scripts/parity/: each gets the native and the Windows build
# folders and compares what the two builds give for the same input. Wine must be ready
# (scripts/with-wine.sh). Prints one line per check; exits non-zero if any differs.
# Usage: scripts/parity.sh NATIVE_BUILD WIN_BUILD
set -uo pipefail
"$(dirname "$0")/setup.sh" test || exit 1
native=$1 windows=$2
status=0
for check in "$(dirname "$0")"/parity/*.sh; do
    [ -e "$check" ] || continue
    name=$(basename "$check" .sh)
    if bash "$check" "$native" "$windows"; then
        echo "parity $name: same output from both builds"
    else
        echo "parity $name: FAILED"
        status=1
    fi
done
exit $status
