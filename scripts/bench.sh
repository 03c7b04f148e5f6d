#!/usr/bin/env bash
# Builds Release, runs the benchmarks and times button-host end to end against ImageMagick, then
# prints one table. Usage: scripts/bench.sh [BUILD_DIR] (default build-bench).
#
# The benchmarks run FilterProc through the loaded native module against a pass-through host in the
# same process; the end-to-end rows time `button-host apply` on a generated 4096 x 4096 PPM and
# ImageMagick's `convert in.ppm -raise 12 out.ppm` on the same file, each run several times, best
# time kept. One more row runs FilterProc of the page's WebAssembly module (build-web/, made by
# scripts/web.sh) under node with the defaults on 4096 x 4096 against the native module's on the
# same size, the two taking turns BENCH_RUNS times so that both see the machine alike (medians);
# the page itself, in headless Chromium
# on 6000 x 4000 (bench/web_page_bench.mjs), from a control's change to its result on screen, and
# during a drag the results a second and the longest gap between frames. The batch row times 48
# 12-megapixel JPEGs through button-host -j 1 and -j 4 and through ImageMagick's mogrify. The
# 24-megapixel rows time PNG, JPEG, TIFF and WebP files each way against ImageMagick's -raise and
# `vips copy` (libvips-tools, installed by `scripts/setup.sh bench`), with sizes and peak memory.
# BENCH_ONLY=pictures runs those rows alone.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${BENCH_RUNS:-5}
cd "$root"

"$root/scripts/setup.sh" bench
only=${BENCH_ONLY:-}
# The package's own program, not whatever else answers to the name first on the path.
convert_bin=/usr/bin/convert
[ -x "$convert_bin" ] || convert_bin=$(command -v convert || true)
if [ -z "$convert_bin" ] || ! "$convert_bin" -version 2>/dev/null | grep -q ImageMagick; then
    echo "bench: no ImageMagick convert to compare with (${convert_bin:-none on the path})" >&2
    exit 1
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUTTON_TESTS=OFF \
    -DBUTTON_PNG_LIBDEFLATE=ON >/dev/null
ninja -C "$build" -j "$(nproc)" button button-bench button-host >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 24-megapixel pictures through each format's libraries, against ImageMagick's -raise and
# libvips's copy (decode and encode, no filter) on the same files: a photograph (skimage's coffee,
# scaled up, with light grain) and a flat picture (a graded sky, flat ground, a wall, a hill and a
# detailed patch). Best of BENCH_BIG_RUNS (default 3) each, with the output sizes and the peak
# memory (resident) of the best run. JPEG and WebP at quality 90 everywhere; the host's JPEG keeps
# the input's blocks (no --quality), and the row says whether the inside decodes as the input's.
pictures() {
    echo "bench: timing 6000 x 4000 pictures against ImageMagick and vips" >&2
    local big_runs=${BENCH_BIG_RUNS:-3}
    local coffee=/usr/lib/python3/dist-packages/skimage/data/coffee.png
    "$convert_bin" "$coffee" -filter Lanczos -resize '6000x4000!' -attenuate 0.15 \
        +noise Gaussian -depth 8 "$work/photo.ppm"
    "$convert_bin" -size 6000x4000 gradient:'#6890d0'-'#c8d8f0' -fill '#d8c8a0' \
        -draw 'rectangle 0,2700 5999,3999' -fill '#405830' \
        -draw 'ellipse 3000,2700 1800,700 180,360' -fill '#f0f0e8' \
        -draw 'rectangle 600,1500 1400,2700' \
        \( -size 1200x900 xc:gray +noise Random -resize 2400x1800 \) -geometry +3300+300 \
        -composite -depth 8 "$work/flat.ppm"
    timed() {  # timed OUT COMMAND...: best "seconds peak-KiB" of big_runs runs
        local best="" line
        for _ in $(seq "$big_runs"); do
            if ! /usr/bin/time -f "%e %M" -o "$work/time.txt" "${@:2}" >/dev/null \
                2>"$work/error.txt"; then
                echo "bench: failed: ${*:2}" >&2
                cat "$work/error.txt" >&2
                return 1
            fi
            line=$(tail -1 "$work/time.txt")
            if [ -z "$best" ] || python3 -c "import sys; sys.exit(0 if ${line%% *} < ${best%% *} else 1)"; then
                best=$line
            fi
        done
        echo "$best $(stat -c %s "$1")"
    }
    picture_rows=""
    for picture in photo flat; do
        "$convert_bin" "$work/$picture.ppm" "$work/$picture.png"
        "$convert_bin" "$work/$picture.ppm" -quality 90 "$work/$picture.jpg"
        "$convert_bin" "$work/$picture.ppm" -compress lzw "$work/$picture.tif"
        "$convert_bin" "$work/$picture.ppm" -quality 90 "$work/$picture.webp"
        for extension in png jpg tif webp; do
            local in=$work/$picture.$extension vips_out=$work/vips.$extension
            case $extension in
                jpg | webp) vips_out+="[Q=90]" ;;
                tif) vips_out+="[compression=lzw,predictor=horizontal]" ;;
            esac
            local h m v inside=-
            h=$(timed "$work/host.$extension" "$build/bin/button-host" apply "$in" \
                -o "$work/host.$extension" --settings "$work/settings/" --force -q)
            m=$(timed "$work/magick.$extension" "$convert_bin" "$in" -raise 12 -quality 90 \
                "$work/magick.$extension")
            v=$(timed "$work/vips.$extension" vips copy "$in" "$vips_out")
            if [ "$extension" = jpg ]; then
                inside=$(python3 "$root/scripts/bench_inside.py" "$in" "$work/host.jpg")
            fi
            picture_rows+="$picture $extension $h $m $v $inside;"
        done
    done
}

# The pictures' table from picture_rows: times, ratios, sizes and peak memory, with the goals.
print_pictures() {
    python3 - "$picture_rows" <<'PY'
import sys

print("%-18s %7s %7s %7s %6s %6s %9s %9s %9s %6s %6s %6s %6s" % (
    "6000 x 4000", "host s", "IM s", "vips s", "/IM", "/vips", "host MB", "IM MB", "vips MB",
    "host", "IM", "vips", "inside"))
print("%-18s %7s %7s %7s %6s %6s %9s %9s %9s %6s %6s %6s" % (
    "", "", "", "", "", "", "", "", "", "MiB", "MiB", "MiB"))
for row in filter(None, sys.argv[1].split(";")):
    f = row.split()
    picture, ext = f[0], f[1]
    (ht, hk, hs), (mt, mk, ms), (vt, vk, vs) = [(float(f[i]), int(f[i + 1]), int(f[i + 2]))
                                                for i in (2, 5, 8)]
    inside = f[11]
    print("%-18s %7.2f %7.2f %7.2f %6.2f %6.2f %9.2f %9.2f %9.2f %6.0f %6.0f %6.0f %6s" % (
        "%s %s" % (picture, ext.upper()), ht, mt, vt, ht / mt, ht / vt, hs / 1e6, ms / 1e6,
        vs / 1e6, hk / 1024, mk / 1024, vk / 1024, inside))
print("goals: PNG host/IM <= 0.45, host/vips <= 0.6, size <= IM's; "
      "JPEG host/IM <= 0.4, inside as the input's")
PY
}

mkdir -p "$work/settings"  # empty: the module's defaults 12, 12, 50, 1
if [ "$only" = pictures ]; then
    pictures
    print_pictures
    exit 0
fi

echo "bench: running the benchmarks (about a minute)" >&2
"$build/bin/button-bench" --benchmark_format=json --benchmark_out="$work/bench.json" \
    --benchmark_out_format=json --benchmark_min_time="${BENCH_MIN_TIME:-1}" >/dev/null

echo "bench: timing button-host apply and ImageMagick on 4096 x 4096" >&2
{ printf 'P6\n4096 4096\n255\n'; head -c $((4096 * 4096 * 3)) /dev/urandom; } >"$work/in.ppm"
mkdir -p "$work/settings"  # empty: the module's defaults 12, 12, 50, 1
best() {  # best wall time in seconds of running "$@" $runs times
    local best_time=""
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s.%N)
        if ! "$@" >/dev/null 2>"$work/error.txt"; then
            echo "bench: failed: $*" >&2
            cat "$work/error.txt" >&2
            return 1
        fi
        end=$(date +%s.%N)
        best_time=$(python3 -c "t=$end-$start; b='$best_time'; print(min(t, float(b)) if b else t)")
    done
    echo "$best_time"
}
host_time=$(best "$build/bin/button-host" apply "$work/in.ppm" -o "$work/out.ppm" \
    --settings "$work/settings/" --force -q)
magick_time=$(best "$convert_bin" "$work/in.ppm" -raise 12 "$work/magick.ppm")

# The WebAssembly module and the native one take turns, so that a machine busy for a while slows
# both alike; each turn is two timed runs of the one and the native benchmark's own repetitions.
echo "bench: timing FilterProc in WebAssembly under node and natively, in turns, on 4096 x 4096" >&2
"$root/scripts/web.sh" >/dev/null
wasm_turns="" native_turns=""
for _ in $(seq "$runs"); do
    wasm_turns+="$(node "$root/bench/wasm_filter_bench.mjs" "$root/build-web/bin/button.js" 4096 2);"
    native_turns+="$("$build/bin/button-bench" --benchmark_filter='^FilterRun/defaults_12_12_50_1/4096' \
        --benchmark_format=json --benchmark_min_time=0.3 2>/dev/null |
        python3 -c 'import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
print(b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]])') "
done
wasm=$(python3 - "$wasm_turns" "$native_turns" <<'PY'
import json, statistics, sys
wasm = [json.loads(t)["median_ms"] for t in sys.argv[1].split(";") if t.strip()]
native = [float(t) for t in sys.argv[2].split()]
print(json.dumps({"median_ms": statistics.median(wasm),
                  "native_median_ms": statistics.median(native)}))
PY
)
pictures
echo "bench: timing the page in Chromium on 6000 x 4000" >&2
page=$(node "$root/bench/web_page_bench.mjs" $((runs * 2)))

# A batch: 48 12-megapixel JPEGs into an output folder with -j 1 and -j 4, against ImageMagick's
# mogrify (its own threads) over copies of the same files, once each.
echo "bench: timing a batch of 48 4000 x 3000 JPEGs, -j 1, -j 4 and mogrify" >&2
mkdir -p "$work/batch" "$work/batch-magick"
for i in 0 1 2 3; do
    "$convert_bin" -size 1000x750 xc:gray -seed "$i" +noise Random -resize 4000x3000 -quality 90 \
        "$work/batch/seed$i.jpg"
done
for i in $(seq 0 47); do
    cp "$work/batch/seed$((i % 4)).jpg" "$work/batch/p$i.jpg"
    cp "$work/batch/seed$((i % 4)).jpg" "$work/batch-magick/p$i.jpg"
done
rm "$work/batch"/seed*.jpg
batch_times=""
for jobs in 1 4; do
    rm -rf "$work/batch-out"
    batch_times+="$(runs=1 best "$build/bin/button-host" apply "$work/batch"/*.jpg \
        --out-dir "$work/batch-out" -j "$jobs" --settings "$work/settings/" -q) "
done
batch_times+=$(runs=1 best mogrify -raise 12 "$work/batch-magick"/*.jpg)

python3 - "$work/bench.json" "$host_time" "$magick_time" "$wasm" "" "$batch_times" \
    "$page" <<'PY'
import json, sys

report = json.load(open(sys.argv[1]))
host, magick = float(sys.argv[2]), float(sys.argv[3])
wasm = json.loads(sys.argv[4])
rows = {b["name"].replace("/manual_time", ""): b for b in report["benchmarks"]}
goals = {"defaults_12_12_50_1": 5, "blur10_12_12_50_10": 10, "thick_100_100_100_10": 12}

def ms(b):
    return b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]

print("%-46s %10s %9s %9s %8s" % ("case", "time ms", "x pass", "MP/s", "goal"))
for size in (4096, 1024):
    b = rows["PassThrough/%d" % size]
    print("%-46s %10.2f %9s %9.0f %8s" % ("pass-through %d" % size, ms(b), "1.00", b["MP/s"], ""))
    for name in ("defaults_12_12_50_1", "blur10_12_12_50_10", "thick_100_100_100_10",
                 "tone0_12_12_0_0"):
        b = rows["FilterRun/%s/%d" % (name, size)]
        goal = "<= %d" % goals[name] if size == 4096 and name in goals else ""
        print("%-46s %10.2f %9.2f %9.0f %8s" % ("FilterProc %s %d" % (name, size), ms(b),
                                                 b["x_pass"], b["MP/s"], goal))
native = wasm["native_median_ms"]  # measured in turns with the WebAssembly runs
print("%-46s %10.2f %9s %9.0f %8s" % ("FilterProc defaults 4096, WebAssembly (node)",
                                       wasm["median_ms"], "", 4096 * 4096 / 1e3 / wasm["median_ms"],
                                       ""))
print("%-46s %10.2f %9s %9s %8s" % ("  ratio WebAssembly / native", wasm["median_ms"] / native,
                                     "", "", "<= 3"))
print()
page = json.loads(sys.argv[7])
print("%-46s %10s %8s" % ("the page in Chromium, 6000 x 4000", "", "goal"))
print("%-46s %10.1f %8s" % ("control change to visible result, median ms", page["change_median_ms"],
                             "<= 150"))
print("%-46s %10.1f" % ("  slowest of %d, ms" % page["runs"], page["change_max_ms"]))
print("%-46s %10.1f" % ("  frame 100, blur 10: median ms", page["heaviest_change_median_ms"]))
print("%-46s %10.1f %8s" % ("results a second during a 60 Hz drag", page["results_per_second"],
                             ">= 5"))
print("%-46s %10.1f %8s" % ("  longest gap between frames, ms", page["longest_frame_gap_ms"],
                             "<= 100"))
print("%-46s %10.1f" % ("  last step to its result, ms", page["last_step_to_result_ms"]))
print()
print("%-46s %10s %20s" % ("smoothing, 10 passes, frame 12", "time ms", "ns per perimeter px"))
for b in report["benchmarks"]:
    if b["name"].startswith("Smoothing10Passes/"):
        size = b["name"].split("/")[1]
        print("%-46s %10.2f %20.1f" % ("%s x %s" % (size, size), ms(b), b["ns_per_perimeter_px"]))
print()
print("%-46s %10s" % ("overlay build alone, frame 12", "time ms"))
for b in report["benchmarks"]:
    if b["name"].startswith("BuildOverlay"):
        parts = b["name"].replace("/manual_time", "").split("/")
        blur = "2^31 - 1" if parts[2] == "2147483647" else parts[2]
        print("%-46s %10.2f" % ("%s x %s, blur %s" % (parts[1], parts[1], blur), ms(b)))
print()
print("%-46s %10s" % ("end to end, 4096 x 4096 PPM -> PPM", "time ms"))
print("%-46s %10.1f" % ("button-host apply (defaults)", host * 1e3))
print("%-46s %10.1f" % ("convert in.ppm -raise 12 out.ppm", magick * 1e3))
print("%-46s %10.2f %8s" % ("ratio button-host / ImageMagick", host / magick, "<= 0.5"))
print()
one, four, mogrify = (float(t) for t in sys.argv[6].split())
print("%-46s %10s %8s %8s" % ("batch, 48 JPEGs of 4000 x 3000", "time s", "ratio", "goal"))
print("%-46s %10.2f" % ("button-host -j 1", one))
print("%-46s %10.2f %8.2f %8s" % ("button-host -j 4 (ratio to -j 1)", four, four / one, "<= 0.3"))
print("%-46s %10.2f %8.2f %8s" % ("mogrify -raise 12 (ratio -j 4 / mogrify)", mogrify,
                                   four / mogrify, "<= 0.2"))
PY
echo
print_pictures
