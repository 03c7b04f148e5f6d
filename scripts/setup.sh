#!/usr/bin/env bash
# Installs the Debian packages a profile needs and a fresh machine lacks; does nothing when all is
# there. Runs as root, or through sudo. The lists are in scripts/packages.txt.
# Usage: scripts/setup.sh [run|gimp|test]
#   run   the native build and the host: what ./run.sh needs, no Windows toolchain and no Wine
#   gimp  run, and GIMP 2.10 with its development files: what scripts/install-gimp-plugin.sh needs
#   test  everything: the Windows build and Wine, the suites, fuzzing, Valgrind, the benchmarks and
#         the screenshot (the default, so that a bare call leaves nothing out)
set -euo pipefail

profile=${1:-test}
case $profile in
    run) wanted=(run) ;;
    gimp) wanted=(run gimp) ;;
    test) wanted=(run gimp test) ;;
    *)
        echo "usage: scripts/setup.sh [run|gimp|test]" >&2
        exit 2
        ;;
esac

list=$(dirname "$0")/packages.txt
packages=()
while read -r line || [ -n "$line" ]; do
    read -r -a words <<<"${line%%#*}"
    [ ${#words[@]} -gt 0 ] || continue
    case ${words[0]} in
        run | gimp | test) ;;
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
# query fail, which here only means that it is missing.
status=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
installed=" $(sed -n 's/ install ok installed$//p' <<<"$status" | paste -sd ' ') "
missing=()
for p in "${packages[@]}"; do
    [[ $installed == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# The run profile takes only what it names: what the packages merely recommend (documentation,
# font and picture tools) is of no use to a build. The test profile keeps Debian's choice, as
# Wine's recommended libraries serve the Windows programs.
options=()
[ "$profile" = run ] && options+=(--no-install-recommends)

echo "setup ($profile): installing ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
