#!/usr/bin/env bash
# Renders the picture fuzz target's seeds into fuzz/corpus/picture_file/: small files of every
# kind the host reads, made by ImageMagick, netpbm and exiftool, and the BMP, TGA and PNM variants
# that those tools do not write, laid out here byte by byte. Each stays below the 8 KiB the fuzz
# runs take. Run it again after a reader learns a new kind.
set -euo pipefail
cd "$(dirname "$0")/corpus/picture_file"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 24x16 gradient:'#204080'-'#f0c020' "$work/colour.ppm"
convert "$work/colour.ppm" -colorspace gray "$work/grey.pgm"
convert "$work/colour.ppm" -alpha set -channel A -fx 'i/w' +channel "$work/alpha.png"
profile=/usr/share/color/icc/ghostscript/srgb.icc

# PNG: every colour type and depth, a palette with tRNS, interlace, the metadata chunks.
convert "$work/grey.pgm" -depth 1 png_grey_1_bit.png
convert "$work/grey.pgm" -depth 16 -evaluate add 1% png_grey_16_bits.png
convert "$work/colour.ppm" -colors 12 png8:png_palette.png
convert "$work/alpha.png" -colors 12 png8:png_palette_trns.png
convert "$work/alpha.png" -depth 16 png_rgba_16_bits.png
convert "$work/colour.ppm" -interlace PNG png_interlaced.png
convert "$work/colour.ppm" -set comment 'a comment' png_with_text.png
exiftool -q -overwrite_original -Orientation=8 -n -XMP-dc:Title=t "-icc_profile<=$profile" \
    png_with_text.png

# JPEG: grey, progressive, CMYK, EXIF orientation and a profile, restart markers.
convert "$work/grey.pgm" -quality 60 jpeg_grey_small.jpg
exiftool -q -overwrite_original "-icc_profile<=${profile%srgb.icc}sgray.icc" jpeg_grey_small.jpg
convert "$work/colour.ppm" -quality 60 -interlace JPEG jpeg_progressive.jpg
convert "$work/colour.ppm" -colorspace cmyk -quality 60 jpeg_cmyk.jpg
convert "$work/colour.ppm" -quality 60 -define jpeg:restart-interval=1 jpeg_restarts.jpg
convert "$work/colour.ppm" -quality 60 -sampling-factor 2x1 jpeg_with_exif.jpg
exiftool -q -overwrite_original -Orientation=6 -n -Make=m -Comment=c \
    "-icc_profile<=$profile" jpeg_with_exif.jpg

# GIF: interlaced, transparent, with a comment, two frames.
convert "$work/colour.ppm" -interlace GIF gif_interlaced.gif
convert "$work/alpha.png" -set comment c gif_transparent.gif
convert "$work/colour.ppm" \( "$work/grey.pgm" -colorspace sRGB \) -loop 0 gif_two_frames.gif

# TIFF: grey and colour at 8 and 16 bits, alpha, palette, tiles, three compressions, bitmap.
convert "$work/grey.pgm" -compress none tiff_grey.tif
convert "$work/colour.ppm" -depth 16 -compress zip tiff_16_bits_deflate.tif
convert "$work/alpha.png" -compress lzw tiff_alpha_lzw.tif
convert "$work/colour.ppm" -colors 8 -type palette tiff_palette.tif
convert "$work/colour.ppm" -define tiff:tile-geometry=16x16 -compress jpeg tiff_tiles_jpeg.tif
convert "$work/grey.pgm" -monochrome -compress group4 tiff_bitmap_g4.tif
convert "$work/colour.ppm" -endian MSB -density 300 -units PixelsPerInch tiff_big_endian.tif

# WebP: lossy, lossless with alpha, with EXIF, an animation.
convert "$work/colour.ppm" -quality 50 webp_lossy.webp
convert "$work/alpha.png" -define webp:lossless=true webp_lossless_alpha.webp
cp webp_lossy.webp webp_with_exif.webp
exiftool -q -overwrite_original -Orientation=3 -n -Make=m webp_with_exif.webp
convert "$work/colour.ppm" "$work/grey.pgm" -loop 0 webp_animated.webp

# HEIF, AVIF and JPEG XL, by their libraries' own tools: 8 and 10 bits, alpha, lossless.
convert "$work/colour.ppm" "$work/colour.png"
convert "$work/alpha.png" -depth 16 "$work/alpha16.png"
heif-enc -q 50 "$work/colour.png" -o heif_8_bit.heic >/dev/null
heif-enc -q 50 -b 10 "$work/alpha16.png" -o heif_10_bit_alpha.heic >/dev/null
avifenc --min 20 --max 30 "$work/colour.png" avif_8_bit.avif >/dev/null
avifenc -d 10 --min 20 --max 30 "$work/alpha.png" avif_10_bit_alpha.avif >/dev/null
cjxl -d 0 "$work/colour.png" jxl_lossless.jxl >/dev/null 2>&1
cjxl -d 2 "$work/alpha.png" jxl_lossy_alpha.jxl >/dev/null 2>&1

# TIFF's 32-bit samples, integer and float; CMYK.
convert "$work/colour.ppm" -depth 32 tiff_32_bit_integer.tif
# ImageMagick 6.9 writes the float file and then fails on a predictor tag libtiff refuses it.
convert "$work/colour.ppm" -depth 32 -define quantum:format=floating-point -compress none \
    tiff_32_bit_float.tif 2>/dev/null || [ -s tiff_32_bit_float.tif ]
convert "$work/colour.ppm" -colorspace cmyk -compress lzw tiff_cmyk.tif

# BMP: what the tools write (palette, RLE8, 24 bits, V5 with alpha, OS/2 1.x).
convert "$work/grey.pgm" -colors 16 BMP3:bmp_palette_4_bits.bmp
convert "$work/colour.ppm" -colors 40 BMP3:bmp_rle8.bmp
convert "$work/grey.pgm" -monochrome BMP3:bmp_1_bit.bmp
ppmtobmp -os2 <"$work/colour.ppm" >bmp_os2.bmp
convert "$work/alpha.png" bmp_v5_alpha.bmp
# And what they do not: RLE4, 16-bit 5-6-5 masks, 32 bits without masks, top-down.
python3 - <<'PY'
import struct
def bmp(name, bits, compression, pixels, palette=b"", width=4, height=2, masks=b"", info=40):
    offset = 14 + info + len(masks) + len(palette)
    header = struct.pack("<IiiHHIIiiII", info, width, height, 1, bits, compression, len(pixels),
                         2835, 2835, len(palette) // 4, 0)
    data = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + header
    open(name, "wb").write(data + masks + palette + pixels)
grey16 = b"".join(bytes([i * 17, i * 17, i * 17, 0]) for i in range(16))
bmp("bmp_rle4.bmp", 4, 2, bytes([4, 0x12, 0, 2, 1, 0, 0, 0, 0, 4, 0x34, 0x56, 0, 0, 0, 1]),
    grey16, height=3)
bmp("bmp_16_bits_565.bmp", 16, 3, struct.pack("<8H", *range(0, 64000, 8000)),
    masks=struct.pack("<3I", 0xF800, 0x07E0, 0x001F))
bmp("bmp_32_bits_alpha_bytes.bmp", 32, 0, bytes(range(1, 33)))
bmp("bmp_top_down.bmp", 24, 0, bytes(range(24)), height=-2)
PY

# TGA: colour-mapped, grey, RLE, 16 bits, origins, made byte by byte.
python3 - <<'PY'
import struct
def tga(name, kind, bits, pixels, descriptor=0, cmap=b"", cmap_bits=0, cmap_length=0):
    header = struct.pack("<BBBHHBHHHHBB", 0, 1 if cmap else 0, kind, 0, cmap_length, cmap_bits,
                         0, 0, 4, 2, bits, descriptor)
    open(name, "wb").write(header + cmap + pixels)
cmap = b"".join(bytes([i * 60, 255 - i * 60, 100]) for i in range(4))
tga("tga_mapped.tga", 1, 8, bytes([0, 1, 2, 3, 3, 2, 1, 0]), cmap=cmap, cmap_bits=24,
    cmap_length=4)
tga("tga_grey_top_right.tga", 3, 8, bytes(range(0, 240, 30)), descriptor=0x30)
tga("tga_rle_across_rows.tga", 10, 24, bytes([0x85, 10, 20, 30, 0x01, 1, 2, 3, 4, 5, 6]))
tga("tga_16_bits_alpha_bit.tga", 2, 16, struct.pack("<8H", *range(0, 65535, 8192)),
    descriptor=1)
tga("tga_grey_alpha_rle.tga", 11, 16, bytes([0x87, 100, 200]), descriptor=8)
PY

# PNM: every kind, maxvals from 1 to 65535, comments, PAM with alpha.
printf 'P1\n# a bitmap\n4 2\n1010\n0 1 0 1\n' >pnm_p1.pbm
printf 'P2\n3 2\n15\n0 5 10\n15 7 3\n' >pnm_p2_maxval_15.pgm
printf 'P3\n2 1\n1000\n0 500 1000 1 2 3\n' >pnm_p3_maxval_1000.ppm
printf 'P4\n9 2\n\xff\x80\x55\x00' >pnm_p4.pbm
{ printf 'P5 3 2 65535\n'; printf '\x00\x01\xff\xff\x80\x00\x12\x34\x00\x00\xfe\xdc'; } \
    >pnm_p5_16_bits.pgm
{ printf 'P6\n2 2\n1\n'; printf '\x00\x01\x00\x01\x00\x01\x01\x01\x01\x00\x00\x00'; } \
    >pnm_p6_maxval_1.ppm
{ printf 'P7\nWIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n'
  printf '\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0\xd0\xe0\xf0\xff'; } >pam_rgb_alpha.pam
{ printf 'P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 300\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n'
  printf '\x00\x10\x01\x2c\x01\x00\x00\x00'; } >pam_grey_alpha_maxval_300.pam
ls -l | awk '$5 > 8192 {print "seed too large for the fuzz runs: " $9; bad=1} END {exit bad}'
