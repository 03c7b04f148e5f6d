#!/usr/bin/env bash
# The main job: builds what is missing and bevels the shipped sample picture with the default
# settings through button-host, which loads the module the way a paint program does.
set -euo pipefail
cd "$(dirname "$0")" || exit 1
# The native build and the host only: no Windows toolchain, no Wine, no test framework.
scripts/setup.sh run
mkdir -p build
log=build/run.log
# A first configure leaves the suites out, as GoogleTest is not in the run profile; ./test.sh turns
# them on in the same folder.
if ! { [ -f build/build.ninja ] ||
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUTTON_TESTS=OFF; } \
    >"$log" 2>&1 || ! cmake --build build -j "$(nproc)" --target button-host >>"$log" 2>&1; then
    cat "$log" >&2
    echo "run.sh: the build failed (log in $log)" >&2
    exit 1
fi

# A settings folder of the build's own, empty, so that the user's settings leave the result alone
# and the module runs on its defaults.
settings=build/run-settings
rm -rf "$settings"
mkdir -p "$settings"
result=build/sample-bevelled.png
build/bin/button-host apply samples/sample.png -o "$result" --settings "$settings" --force
echo "Bevelled samples/sample.png with $(build/bin/button-host title) (default settings):"
build/bin/button-host settings --settings "$settings" | sed -n '2,$p' | paste -sd ' ' | sed 's/^/  /'
echo "Result: $result"
