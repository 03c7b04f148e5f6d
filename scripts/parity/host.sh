#!/usr/bin/env bash
# The host in both builds: the same pictures and settings through NATIVE_BUILD/bin/button-host
# and WIN_BUILD/bin/button-host.exe (under Wine) must give the same output bytes in every format,
# metadata and orientation included.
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
# Every format in, made by ImageMagick (over the same libraries) and netpbm from the sample:
# 16 bits, alpha, a JPEG with a profile, EXIF orientation and a comment, RLE BMP and TGA.
{ printf 'P6\n40 30\n65535\n'; head -c $((40 * 30 * 6)) /dev/urandom; } >wide.ppm
pamtopng wide.ppm >wide.png
convert sample.png -resize 50% -alpha set -channel A -fx 'i/w' +channel alpha.png
convert sample.png -resize 50% -quality 85 photo.jpg
exiftool -q -overwrite_original -Orientation=6 -n -Make=Parity -Comment='a comment' \
    '-icc_profile<=/usr/share/color/icc/ghostscript/a98.icc' photo.jpg
convert sample.png -resize 40% -compress lzw photo.tif
convert sample.png -resize 40% -quality 80 photo.webp
convert sample.png -resize 40% -colors 200 photo.gif
convert sample.png -resize 40% -colors 200 -compress RLE BMP3:rle8.bmp
pamtotga <noise.ppm >rle.tga

mkdir defaults custom
"$native" settings --settings custom --width 20 --height 7 --tone 80 --blur 3 >/dev/null

status=0
compare() {  # compare INPUT SETTINGS EXTENSION [OPTIONS...]
    local input=$1 settings=$2 extension=$3
    shift 3
    local out="${input%.*}-${input##*.}-$settings$*.$extension"
    out=${out// /}
    "$native" apply "$input" -o "n-$out" --settings "$settings" -q "$@"
    "$wine_run" "$windows" apply "$input" -o "w-$out" --settings "$settings" -q "$@" </dev/null
    if ! cmp -s "n-$out" "w-$out"; then
        echo "host parity: $out differs between the builds" >&2
        status=1
    fi
}
for settings in defaults custom; do
    for input in sample.png noise.ppm grey.pgm; do
        for extension in png jpg tif webp bmp tga ppm pnm pam; do
            compare "$input" "$settings" "$extension"
        done
    done
done
for input in wide.png alpha.png photo.jpg photo.tif photo.webp photo.gif rle8.bmp rle.tga; do
    for extension in png jpg tif webp bmp tga pnm pam; do
        compare "$input" defaults "$extension"
    done
done
compare photo.jpg defaults jpg --keep-orientation
compare photo.jpg defaults webp --quality 100
compare alpha.png defaults webp --quality 100
# CMYK through its profile, a float TIFF, IPTC, files of several frames and the photo formats
# (HEIF and AVIF are in both builds; JPEG XL only natively unless the Windows build asks for it):
# made by ImageMagick, exiftool and the libraries' own tools.
icc=/usr/share/color/icc/ghostscript
convert sample.png -resize 30% -profile "$icc/srgb.icc" -profile "$icc/default_cmyk.icc" \
    -quality 90 cmyk.jpg
convert sample.png -resize 30% -profile "$icc/srgb.icc" -profile "$icc/default_cmyk.icc" \
    -depth 8 cmyk.tif
# ImageMagick 6.9 writes the float file and then fails on a predictor tag libtiff refuses.
convert sample.png -resize 30% -depth 32 -define quantum:format=floating-point -compress none \
    float.tif 2>/dev/null || [ -s float.tif ]
cp photo.jpg iptc.jpg
exiftool -q -overwrite_original -IPTC:Keywords=parity '-IPTC:Caption-Abstract=both builds' iptc.jpg
convert sample.png -resize 30% \( +clone -negate \) \( +clone -flip \) -delay 10 -loop 0 anim.gif
convert anim.gif -coalesce anim.webp
convert sample.png -resize 30% \( +clone -negate \) pages.tif
heif-enc -q 80 photo.jpg -o photo.heic >/dev/null
convert sample.png -resize 30% -alpha set -channel A -fx 'i/w' +channel small-alpha.png
avifenc --min 20 --max 30 -j 1 small-alpha.png photo.avif >/dev/null
for input in cmyk.jpg cmyk.tif float.tif iptc.jpg photo.heic photo.avif; do
    for extension in png jpg tif gif; do
        compare "$input" defaults "$extension"
    done
done
for input in anim.gif anim.webp pages.tif; do
    for extension in gif webp tif png; do
        compare "$input" defaults "$extension"
    done
done
compare anim.gif defaults webp --quality 100
# A parallel batch, its workers started with CreateProcess: the files the native host writes one
# at a time, and the same message for the broken one.
mkdir batch
cp sample.png batch/a.png
cp photo.jpg batch/b.jpg
cp noise.ppm batch/c.ppm
printf 'junk' >batch/d.png
cp grey.pgm batch/e.pgm
native_exit=0 windows_exit=0
"$native" apply batch/* --out-dir n-batch -j 1 --settings defaults -q 2>n-batch.err || native_exit=$?
"$wine_run" "$windows" apply batch/* --out-dir w-batch -j 3 --settings defaults -q </dev/null \
    2>w-batch.err || windows_exit=$?
if [ $native_exit != 1 ] || [ $windows_exit != 1 ] || ! diff -r n-batch w-batch >/dev/null ||
    ! diff n-batch.err <(tr -d '\r' <w-batch.err) >/dev/null; then
    echo "host parity: a batch with -j 3 differs between the builds (exit $native_exit and" \
        "$windows_exit)" >&2
    status=1
fi
exit $status
