#!/usr/bin/env bash
# Configures and builds the fuzz targets in BUILD_DIR (default build-fuzz): clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, the module's code instrumented for coverage.
# Only the targets and what they need are built; scripts/fuzz.sh runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
dir=${1:-build-fuzz}
mkdir -p "$dir"
cmake -S . -B "$dir" -G Ninja -DBUTTON_WERROR=ON -DBUTTON_FUZZ=ON -DBUTTON_SANITIZE=ON \
    -DBUTTON_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
    >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log" >&2; exit 1; }
cmake --build "$dir" --target fuzzers -j "$(nproc)"
