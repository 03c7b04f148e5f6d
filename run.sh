#!/usr/bin/env bash
# The main job: builds the module natively and says what it holds.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
echo "Built build/bin/button.so. The host program that bevels picture files comes next."
