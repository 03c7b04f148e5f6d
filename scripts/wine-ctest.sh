#!/usr/bin/env bash
# Runs a Windows build's suites under Wine: one persistent wineserver and a booted prefix inside
# the build folder, then ctest. The server and the services that booting starts outlive the
# command that started them and keep its standard streams open, so they are started here with
# /dev/null; started by the first test program instead, they would hold ctest's pipes forever.
# Usage: scripts/wine-ctest.sh BUILD_DIR [ctest arguments...]
set -uo pipefail
build=$(cd "$1" && pwd)
shift
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure "$@"
status=$?
wineserver -k </dev/null >/dev/null 2>&1
exit $status
