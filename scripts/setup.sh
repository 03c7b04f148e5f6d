#!/usr/bin/env bash
# Installs the Debian packages a profile needs and a fresh machine lacks; does nothing when all is
# there. Runs as root, or through sudo. The lists are in scripts/packages.txt.
# Usage: scripts/setup.sh [run|gimp|gimp3|web|test|bench]
#   run   the native build and the host: what ./run.sh needs, no Windows toolchain and no Wine
#   gimp  run, and GIMP 2.10 with its development files: what scripts/install-gimp-plugin.sh needs
#   gimp3 run, and GIMP 3.0 with its development files, where the system has them (Debian 13):
#         what scripts/install-gimp-plugin.sh --gimp 3 needs
#   web   run and the WebAssembly build of the page: what scripts/web.sh needs
#   test  everything: the Windows build and Wine, the suites, fuzzing, Valgrind, the benchmarks,
#         the GIMP suite, the browser test (with its npm package) and the screenshot (the default,
#         so that a bare call leaves nothing out)
#   bench test, and the peers scripts/bench.sh alone compares with (libvips's tools)
set -euo pipefail

profile=${1:-test}
case $profile in
    run) wanted=(run) ;;
    gimp) wanted=(run gimp) ;;
    gimp3) wanted=(run gimp3) ;;
    web) wanted=(run web) ;;
    test) wanted=(run gimp web test) ;;
    bench) wanted=(run gimp web test bench) ;;
    *)
        echo "usage: scripts/setup.sh [run|gimp|gimp3|web|test|bench]" >&2
        exit 2
        ;;
esac

list=$(dirname "$0")/packages.txt
packages=()
while read -r line || [ -n "$line" ]; do
    read -r -a words <<<"${line%%#*}"
    [ ${#words[@]} -gt 0 ] || continue
    case ${words[0]} in
        run | gimp | gimp3 | web | test | bench) ;;
        *)
            echo "setup: $list names an unknown profile: ${words[0]}" >&2
            exit 1
            ;;
    esac
    for w in "${wanted[@]}"; do
        if [ "$w" = "${words[0]}" ]; then packages+=("${words[@]:1}"); fi
    done
done <"$list"

# One query for the whole list. A package dpkg has never heard of prints nothing and makes the
# query fail, which here only means that it is missing. Each installed package is listed by its
# name and by name:architecture, as the list names foreign ones (wine32:i386) the second way.
status=$(dpkg-query -W -f='${Package} ${Package}:${Architecture} ${Status}\n' "${packages[@]}" \
    2>/dev/null || true)
installed=" $(sed -n 's/ install ok installed$//p' <<<"$status" | paste -sd ' ') "
missing=()
for p in "${packages[@]}"; do
    [[ $installed == *" $p "* ]] || missing+=("$p")
done

# The test and web profiles cross-build the host's picture libraries from Debian's source packages
# (scripts/cross-libs.sh), which needs source entries beside the binary ones.
if { [ "$profile" = test ] || [ "$profile" = bench ] || [ "$profile" = web ]; } && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
    ! grep -qs '^deb-src' /etc/apt/sources.list; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $sudo tee /etc/apt/sources.list.d/button-sources.sources >/dev/null
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq >/dev/null
fi

if [ ${#missing[@]} -gt 0 ]; then
    # The run, gimp, gimp3 and web profiles take only what they name: what the packages merely
    # recommend (documentation, font and picture tools) is of no use to a build. The test profile
    # keeps Debian's choice, as Wine's recommended libraries serve the Windows programs.
    options=()
    [ "$profile" = test ] || [ "$profile" = bench ] || options+=(--no-install-recommends)

    echo "setup ($profile): installing ${missing[*]}" >&2
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    export DEBIAN_FRONTEND=noninteractive
    # A package of another architecture (name:arch) needs that architecture known to dpkg before
    # the index is read.
    for p in "${missing[@]}"; do
        arch=${p#*:}
        [ "$arch" != "$p" ] || continue
        if ! dpkg --print-foreign-architectures | grep -qx "$arch" &&
            [ "$arch" != "$(dpkg --print-architecture)" ]; then
            echo "setup ($profile): adding the $arch architecture to dpkg for $p" >&2
            $sudo dpkg --add-architecture "$arch"
        fi
    done
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq >/dev/null
    $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${options[@]}" "${missing[@]}" \
        >/dev/null
fi

# The browser test's npm package (playwright-core, which drives the system's Chromium), at the
# version tests/web/package-lock.json pins, installed outside the tree in the user's cache, where
# tests/web/browser_test.mjs looks for it. It is installed again only when the lock file changes;
# the stamp is written once the install has succeeded.
if [ "$profile" = test ] || [ "$profile" = bench ]; then
    lock=$(dirname "$0")/../tests/web/package-lock.json
    node_folder=${XDG_CACHE_HOME:-$HOME/.cache}/button/node
    if ! cmp -s "$lock" "$node_folder/installed.lock"; then
        echo "setup (test): installing the browser test's npm packages in $node_folder" >&2
        mkdir -p "$node_folder"
        cp "$(dirname "$lock")/package.json" "$lock" "$node_folder/"
        (cd "$node_folder" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
        cp "$lock" "$node_folder/installed.lock"
    fi
fi
