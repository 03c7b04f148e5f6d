#!/usr/bin/env bash
# Builds the native, sanitizer, Windows (x64 and x86) and WebAssembly targets and runs every
# suite: natively, under AddressSanitizer + UndefinedBehaviorSanitizer, as Windows programs of both
# widths under Wine on a virtual display, and the page in headless Chromium; the native build's
# GIMP plug-in runs in a real GIMP; the native build again in a Debian 13 root, with the GIMP 3
# plug-in in GIMP 3.0. Exits non-zero if any target fails to build or any suite fails.
#
# Usage: ./test.sh [TARGET...]   with no target, every one in the order below
#   native, gimp, sanitizer, windows, windows-x86, web, fuzzers, debian13
# A target is one name in `targets` and one function `target_NAME` that sets result[NAME].
set -uo pipefail
cd "$(dirname "$0")" || exit 1

targets=(native gimp sanitizer windows windows-x86 web fuzzers debian13)

usage() {
    echo "usage: ./test.sh [TARGET...]; targets: ${targets[*]} (none: all)" >&2
    exit 2
}

chosen=()
for arg in "$@"; do
    case $arg in
        -h | --help) usage ;;
    esac
    known=false
    for t in "${targets[@]}"; do [ "$t" = "$arg" ] && known=true; done
    if ! $known; then
        echo "test.sh: unknown target: $arg" >&2
        usage
    fi
    # Each target once, whatever the command line repeats.
    [[ " ${chosen[*]} " == *" $arg "* ]] || chosen+=("$arg")
done
[ ${#chosen[@]} -gt 0 ] || chosen=("${targets[@]}")

scripts/setup.sh test || exit 1

# Making the Debian 13 root, when it is not cached, is mostly downloading and unpacking packages:
# it goes on in the background while the other targets build, and the target waits for it.
if [[ " ${chosen[*]} " == *" debian13 "* ]]; then
    scripts/debian13-root.sh prepare >build-debian13-root.log 2>&1 &
fi
# So is cross-building the WebAssembly picture libraries, which spends most of its time in
# Emscripten's configure checks, one process at a time; the web build's configure then finds them
# made (or waits for them: the script holds a lock). The same libraries as
# cmake/picture_libraries.cmake asks for by default.
if [[ " ${chosen[*]} " == *" web "* ]]; then
    NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} scripts/cross-libs.sh wasm32-emscripten \
        zlib png jpeg gif webp tiff deflate lcms2 heif >build-web-libraries.log 2>&1 &
fi

jobs=$(nproc)
declare -A result

# Objects compiled before, in any build folder or clone of the tree, come from ccache's store in
# the project's cache folder (keyed by compiler, flags and preprocessed source; paths taken
# relative to the tree, so that another clone hits too). CMake reads the launcher from the
# environment at a build folder's first configure.
if command -v ccache >/dev/null; then
    export CCACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/button/ccache
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

build() {  # build DIR CMAKE_ARGS...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DBUTTON_WERROR=ON "$@" >"$dir.configure.log" 2>&1 &&
        cmake --build "$dir" -j "$jobs"
}

suite() {  # suite NAME DIR CMAKE_ARGS... ; the suites of one build
    local name=$1 dir=$2
    shift 2
    echo "== $name: building $dir"
    if ! build "$dir" "$@"; then
        result[$name]="did not build (see $dir.configure.log and the output above)"
        return
    fi
    # Wine's 32-bit loader is a 32-bit Linux program: a kernel built without 32-bit support (as
    # some virtual machines' are) refuses it ("Exec format error"), and nothing 32-bit can run.
    if [ "$name" = windows-x86 ] && ! "$dir/wine-run.sh" --version >/dev/null 2>&1; then
        echo "== $name: built; this kernel runs no 32-bit programs, so its suites cannot run here"
        result[$name]="skipped (built; this kernel runs no 32-bit programs)"
        return
    fi
    echo "== $name: running the suites"
    local status
    if [[ $name == windows* ]]; then
        # The suites, then the checks that both builds give the same output for the same input.
        xvfb-run -a -s "-screen 0 1024x768x24" scripts/with-wine.sh "$dir" \
            bash -c "ctest --test-dir '$dir' --output-on-failure -j $jobs && scripts/parity.sh build '$dir'"
        status=$?
    elif [ "$name" = web ]; then
        # No suites of its own: the module and library parity cases under node against the native
        # build, the page's build of the host's picture code against the native host on the
        # picture seeds, then the page in headless Chromium against the native host.
        scripts/parity/module.sh build "$dir" && echo "parity module: same output under node" &&
            scripts/parity/libraries.sh build "$dir" &&
            node tests/web/host_parity.mjs "$dir/bin/button.js" build/bin/button-host \
                fuzz/corpus/picture_file &&
            node tests/web/browser_test.mjs build/bin/button-host
        status=$?
    else
        ctest --test-dir "$dir" --output-on-failure -j "$jobs"
        status=$?
    fi
    if [ $status -eq 0 ]; then result[$name]=passed; else result[$name]=FAILED; fi
}

# The native build's configure arguments: the gimp and web targets and the Windows parity checks
# compare with its programs, and build it themselves when it is not chosen.
native_args=(-DCMAKE_BUILD_TYPE=Release -DBUTTON_TESTS=ON)

# Builds build/ without running its suites, for a target that needs its programs; true when built.
native_built=false
native_programs() {
    { $native_built || [ "${result[native]:-}" = passed ]; } && return 0
    echo "== building build (the native programs, for comparison)"
    build build "${native_args[@]}" && native_built=true
}

# ./run.sh configures build/ without the suites; they are turned back on here.
target_native() {
    suite native build "${native_args[@]}"
}

# The GIMP plug-in of the native build inside a real GIMP (tests/gimp/gimp_suite.sh).
target_gimp() {
    if [ -n "${result[native]:-}" ] && [ "${result[native]}" != passed ]; then
        result[gimp]="not run (the native target did not pass)"
        return
    fi
    if ! native_programs; then
        result[gimp]="not run (the native build failed)"
        return
    fi
    echo "== gimp: the plug-in in gimp-console-2.10"
    if tests/gimp/gimp_suite.sh build; then result[gimp]=passed; else result[gimp]=FAILED; fi
}

target_sanitizer() {
    suite sanitizer build-asan -DCMAKE_BUILD_TYPE=Debug -DBUTTON_SANITIZE=ON
}

# The Windows parity checks and the web target compare with the native build's output.
windows_suite() {  # windows_suite NAME DIR TOOLCHAIN
    if ! native_programs; then
        result[$1]="not run (the native build failed)"
        return
    fi
    suite "$1" "$2" -DCMAKE_TOOLCHAIN_FILE="$3" -DCMAKE_BUILD_TYPE=Release
}

target_windows() {
    windows_suite windows build-win cmake/mingw-w64-x86_64.cmake
}

# 32-bit Windows: its programs run in a WoW64 prefix, through Wine's 32-bit loader.
target_windows-x86() {
    windows_suite windows-x86 build-win32 cmake/mingw-w64-i686.cmake
}

# Emscripten's own toolchain file; its JavaScript tools need Debian's node modules, which a node
# not from Debian does not look for by itself.
target_web() {
    if ! native_programs; then
        result[web]="not run (the native build failed)"
        return
    fi
    local web_toolchain
    web_toolchain=$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake
    # Emscripten's compilers are scripts that ccache does not know.
    NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} CMAKE_C_COMPILER_LAUNCHER= \
        CMAKE_CXX_COMPILER_LAUNCHER= suite web build-web -DCMAKE_TOOLCHAIN_FILE="$web_toolchain" -DCMAKE_BUILD_TYPE=Release
}

# The fuzz targets only have to build here; scripts/fuzz.sh runs them.
target_fuzzers() {
    echo "== fuzzers: building build-fuzz"
    if scripts/build-fuzzers.sh build-fuzz; then
        result[fuzzers]=passed
    else
        result[fuzzers]="did not build"
    fi
}

# The native build and its suites again in a Debian 13 root (g++ 14, glibc 2.41, ImageMagick 7),
# then the GIMP 3 plug-in in the GIMP 3.0 there (scripts/debian13-test.sh). Its own build folder;
# nothing of the host's builds is used.
target_debian13() {
    echo "== debian13: the native build and the GIMP 3 suite in a Debian 13 root"
    if scripts/debian13-test.sh build-debian13; then
        result[debian13]=passed
    else
        result[debian13]=FAILED
    fi
}

# In the table's order, whatever the command line's: the later targets use the native build.
for t in "${targets[@]}"; do
    [[ " ${chosen[*]} " == *" $t "* ]] && "target_$t"
done

echo
echo "== summary"
passed=0 failed=0 skipped=0
for name in "${targets[@]}"; do
    [[ " ${chosen[*]} " == *" $name "* ]] || continue
    echo "$name: ${result[$name]:-not run}"
    case ${result[$name]:-} in
        passed) passed=$((passed + 1)) ;;
        skipped*) skipped=$((skipped + 1)) ;;
        *) failed=$((failed + 1)) ;;
    esac
done
echo "targets: $passed passed, $failed failed, $skipped skipped"
[ $failed -eq 0 ]
