#!/usr/bin/env bash
# The host in both builds: the same pictures and settings through NATIVE_BUILD/bin/button-host
# and WIN_BUILD/bin/button-host.exe (under Wine) must give the same output bytes in every format.
# Usage: scripts/parity/host.sh NATIVE_BUILD WIN_BUILD
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=$(cd "$1" && pwd)/bin/button-host
wine_run=$(cd "$2" && pwd)/wine-run.sh
windows=$(cd "$2" && pwd)/bin/button-host.exe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Inputs: the shipped sample, and noise in colour and in grey (any bytes do, both builds read the
# same file).
cp "$root/samples/sample.png" sample.png
{ printf 'P6\n97 61\n255\n'; head -c $((97 * 61 * 3)) /dev/urandom; } >noise.ppm
{ printf 'P5\n50 33\n255\n'; head -c $((50 * 33)) /dev/urandom; } >grey.pgm

mkdir defaults custom
"$native" settings --settings custom --width 20 --height 7 --tone 80 --blur 3 >/dev/null

status=0
for settings in defaults custom; do
    for input in sample.png noise.ppm grey.pgm; do
        for extension in png jpg bmp tga ppm pnm; do
            out="${input%.*}-$settings.$extension"
            "$native" apply "$input" -o "n-$out" --settings "$settings" -q
            "$wine_run" "$windows" apply "$input" -o "w-$out" --settings "$settings" -q </dev/null
            if ! cmp -s "n-$out" "w-$out"; then
                echo "host parity: $out differs between the builds" >&2
                status=1
            fi
        done
    done
done
exit $status
