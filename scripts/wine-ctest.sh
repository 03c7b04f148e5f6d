#!/usr/bin/env bash
# Runs a Windows build's suites under Wine. Usage: scripts/wine-ctest.sh BUILD_DIR [ctest arguments...]
build=$1
shift
exec "$(dirname "$0")/with-wine.sh" "$build" ctest --test-dir "$build" --output-on-failure "$@"
