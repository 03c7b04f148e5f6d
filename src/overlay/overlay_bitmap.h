// overlay_bitmap.h: the overlay, a packed 24-bit bottom-up DIB in one locked global block.
//
// Layout: a 40-byte BITMAPINFOHEADER, then biHeight stored rows of DibStride bytes each, the
// bottom image row first; no colour table. Rows are numbered from the top. A pixel's bytes are
// blue, green, red; the bytes after a row's last pixel are never written and stay zero.
//
// Pixels are touched only through the three operations below, which clip against the size in the
// header, so callers may ask for spans and pixels reaching past the image. Each span operation
// has an outer layer (reads width, height and bit count from the header) and an inner layer (is
// given them and trusts nothing in the header).
#pragma once

#include <climits>
#include <cstdint>

#include "platform/win32.h"

typedef BITMAPINFOHEADER OverlayBitmap;

constexpr int kDibHeaderBytes = 40;

// Bytes of one stored row: width * bitCount bits made up to a multiple of 4 bytes.
constexpr int DibStride(int width, int bitCount) {
    return ((width * bitCount + 31) / 32) * 4;
}

// The size rule: which images the module takes, stated once. Every size is computed in signed 32
// bits, so a side is accepted only where each of its sizes fits: the width while its stride's own
// product, width * 24 + 31, does, and for that width the heights whose block, 40 + height * stride
// bytes, does. An empty row (width 0) takes any height.
constexpr int kMaxOverlayWidth = (INT_MAX - 31) / 24;

constexpr int MaxOverlayHeight(int width) {
    return width == 0 ? INT_MAX : (INT_MAX - kDibHeaderBytes) / DibStride(width, 24);
}

// 1 when width and height are 0 or more and within the rule above; 0 otherwise. Creation refuses
// exactly the sizes this refuses, and the filter run refuses them before it allocates anything.
// The run's row buffer and the builder's scratch block, sized by the width alone, are checked
// against kMaxOverlayWidth at compile time where they are allocated, and need no rule of their own.
constexpr int OverlayBitmapFits(int width, int height) {
    return width >= 0 && height >= 0 && width <= kMaxOverlayWidth &&
           height <= MaxOverlayHeight(width);
}

// A locked, zeroed bitmap of width x height with its header written, or null when memory is short
// or OverlayBitmapFits refuses the size.
OverlayBitmap* CreateOverlayBitmap(int width, int height);

// Copy pixels first..last of a row between the bitmap and buffer. Pixel x goes to or comes from
// buffer bytes 3 * (x - first), first as the caller gave it; buffer bytes of columns outside the
// image are not touched. 1 when the span lies in the image (also when it clips to no pixels), 0
// when it lies outside; WriteDibSpan also gives 0 for a null bitmap.
int ReadDibSpan(const OverlayBitmap* bitmap, int row, int first, int last, BYTE* buffer);
int WriteDibSpan(OverlayBitmap* bitmap, int row, int first, int last, const BYTE* buffer);
int ReadDibSpanClipped(const OverlayBitmap* bitmap, int width, int height, int stride, int row,
                       int first, int last, BYTE* buffer);
int WriteDibSpanClipped(OverlayBitmap* bitmap, int width, int height, int stride, int row,
                        int first, int last, const BYTE* buffer);

// Sets pixel (x, y) to the low bytes of red, green, blue; outside the image or on a null bitmap it
// changes nothing.
void SetDibPixel(OverlayBitmap* bitmap, int x, int y, int red, int green, int blue);
