#!/usr/bin/env bash
# Usage: scripts/fuzz.sh [SECONDS]   (default 60)
#
# Builds the fuzz targets (scripts/build-fuzzers.sh, in build-fuzz/ or $BUTTON_FUZZ_BUILD) and runs
# every target for SECONDS at the same time, each from its seed corpus in fuzz/corpus/<target>/.
# New inputs go to <build>/fuzzing/<target>/corpus/, findings and their logs to
# <build>/fuzzing/<target>/. Prints one line per target and exits non-zero on any finding: a
# crash, a sanitizer report, a failed check, a leak, an input slower than 10 s, or too much memory.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
seconds=${1:-60}
dir=${BUTTON_FUZZ_BUILD:-build-fuzz}

scripts/setup.sh test || exit 1
mkdir -p "$dir"
if ! scripts/build-fuzzers.sh "$dir" >"$dir/build.log" 2>&1; then
    tail -n 30 "$dir/build.log"
    echo "fuzz: the targets did not build (see $dir/build.log)"
    exit 1
fi

# Inputs longer than these are of no use to a target (it refuses them or reads no further).
declare -A max_len=([settings_file]=64 [image_size]=24 [folder_text]=600 [field_text]=64
                    [picture_file]=8192)

names=()
declare -A pid
# With no target built the loop runs no time, and the check below says so.
shopt -s nullglob
for program in "$dir"/bin/*_fuzzer; do
    name=$(basename "$program" _fuzzer)
    work=$dir/fuzzing/$name
    rm -rf "$work/findings" "$work/log"
    mkdir -p "$work/corpus" "$work/findings"
    # A picture's header may ask the decoder to reserve up to 2 GiB, which it gives back once it
    # finds the file short; that reservation is no finding, memory actually used beyond 2 GiB is.
    "$program" "$work/corpus" "fuzz/corpus/$name" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=4096 -max_len="${max_len[$name]:-4096}" -print_final_stats=1 \
        -artifact_prefix="$work/findings/" >"$work/log" 2>&1 &
    pid[$name]=$!
    names+=("$name")
done
if [ ${#names[@]} -eq 0 ]; then
    echo "fuzz: no targets in $dir/bin"
    exit 1
fi

status=0
for name in "${names[@]}"; do
    wait "${pid[$name]}"
    rc=$?
    work=$dir/fuzzing/$name
    runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 runs in \2 s/p' "$work/log")
    corpus=$(find "$work/corpus" -type f | wc -l)
    finding=$(find "$work/findings" -type f -print -quit)
    if [ $rc -eq 0 ] && [ -z "$finding" ]; then
        echo "$name: ok, ${runs:-no runs}, $corpus new inputs kept"
    else
        status=1
        echo "$name: FINDING (exit $rc) $finding, log $work/log"
    fi
done
exit $status
