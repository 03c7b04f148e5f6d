#!/usr/bin/env bash
# The debian13 target of ./test.sh: in the Debian 13 root of scripts/debian13-root.sh (g++ 14,
# glibc 2.41, ImageMagick 7, GIMP 3.0), the native build with every native suite, then the GIMP 3
# plug-in in GIMP 3.0 (tests/gimp/gimp3_suite.sh).
# Usage: scripts/debian13-test.sh [BUILD_DIR]   (default build-debian13, inside the tree)
# Exits 0 when the build and every suite pass.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
dir=${1:-build-debian13}
jobs=$(nproc)

start=$SECONDS
scripts/debian13-root.sh prepare || exit 1
echo "debian13: root ready in $((SECONDS - start)) s"
# One entry into the root. A build that fails stops it; the native suites and the GIMP 3 suite
# both run once the build is there, and each says when it fails.
scripts/debian13-root.sh run bash -c '
    dir=$1 jobs=$2
    echo "== debian13: building $dir"
    cmake -S . -B "$dir" -G Ninja -DBUTTON_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
        -DBUTTON_TESTS=ON >"$dir.configure.log" 2>&1 ||
        { echo "debian13: $dir did not configure (see $dir.configure.log)"; exit 1; }
    cmake --build "$dir" -j "$jobs" || { echo "debian13: $dir did not build"; exit 1; }
    echo "== debian13: running the native suites"
    failed=0
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" ||
        { echo "debian13: a native suite failed"; failed=1; }
    echo "== debian13: the GIMP 3 plug-in in gimp-console-3.0"
    tests/gimp/gimp3_suite.sh "$dir" || { echo "debian13: the GIMP 3 suite failed"; failed=1; }
    exit $failed
' debian13 "$dir" "$jobs"
status=$?
echo "debian13: $([ $status -eq 0 ] && echo passed || echo FAILED) in $((SECONDS - start)) s"
exit $status
