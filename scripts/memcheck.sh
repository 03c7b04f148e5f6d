#!/usr/bin/env bash
# Builds natively (build-memcheck/, or $BUTTON_MEMCHECK_BUILD) and runs every native suite under
# Valgrind memcheck. Prints one line per suite; exits non-zero when any suite fails or Valgrind
# reports any error or a definite leak. The Valgrind logs, one per process, are kept in
# <build>/memcheck/.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
dir=${BUTTON_MEMCHECK_BUILD:-build-memcheck}

scripts/setup.sh test || exit 1
mkdir -p "$dir"
if ! { cmake -S . -B "$dir" -G Ninja -DBUTTON_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        >"$dir/configure.log" 2>&1 && cmake --build "$dir" -j "$(nproc)" >"$dir/build.log" 2>&1; }; then
    tail -n 30 "$dir/configure.log" "$dir/build.log"
    echo "memcheck: the native build failed (see $dir/build.log)"
    exit 1
fi

# Each test program once, with its working folder and command, one per line, fields separated by
# tabs: ctest lists every GoogleTest case of a program as a test of its own, but one Valgrind run
# of the whole program checks the same cases many times faster than one run a case.
tests=$(ctest --test-dir "$dir" --show-only=json-v1 | python3 -c '
import json, os, sys
seen = set()
for test in json.load(sys.stdin)["tests"]:
    program = test["command"][0]
    # A GoogleTest case is run as its program with a filter; any other test as it stands.
    cases = any(a.startswith("--gtest_filter=") for a in test["command"][1:])
    name = os.path.basename(program) if cases else test["name"]
    if name in seen:
        continue
    seen.add(name)
    folder = next((p["value"] for p in test.get("properties", [])
                   if p["name"] == "WORKING_DIRECTORY"), ".")
    print("\t".join([name, folder] + ([program] if cases else test["command"])))
')
if [ -z "$tests" ]; then
    echo "memcheck: no suites found in $dir"
    exit 1
fi

mkdir -p "$dir/memcheck"
logs=$(cd "$dir/memcheck" && pwd) || exit 1
suppressions=$(pwd)/scripts/memcheck.supp
status=0
while IFS=$'\t' read -r -a fields; do
    name=${fields[0]}
    folder=${fields[1]}
    rm -f "$logs/$name".*.log
    # Programs a suite starts (the host program) are checked as well, each in a log of its own;
    # system tools they may start are not. Valgrind's own exit code for its findings is 99.
    (cd "$folder" && valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
        --error-exitcode=99 --track-origins=yes --suppressions="$suppressions" \
        --trace-children=yes --trace-children-skip='/bin/*,/usr/bin/*,/usr/sbin/*' \
        --log-file="$logs/$name.%p.log" "${fields[@]:2}" >"$logs/$name.out" 2>&1)
    rc=$?
    processes=0
    errors=0
    bad=""
    for log in "$logs/$name".*.log; do
        [ -e "$log" ] || continue
        processes=$((processes + 1))
        count=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -n 1)
        errors=$((errors + ${count:-0}))
        [ "${count:-0}" -eq 0 ] || bad="$log"
    done
    if [ $processes -eq 0 ]; then
        # Valgrind writes a log for every process it starts: none means the suite never ran
        # under it.
        status=1
        echo "$name: FAILED (exit $rc, no Valgrind log), see $logs/$name.out"
    elif [ $rc -eq 0 ] && [ $errors -eq 0 ]; then
        echo "$name: ok, 0 errors in $processes processes"
    elif [ $errors -gt 0 ]; then
        status=1
        echo "$name: MEMCHECK ERRORS ($errors errors in $processes processes), see $bad"
    else
        status=1
        echo "$name: FAILED (exit $rc), see $logs/$name.out"
    fi
done <<<"$tests"
exit $status
