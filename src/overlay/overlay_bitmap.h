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

#include <cstdint>

#include "contract/size_rule.h"
#include "platform/win32.h"

typedef BITMAPINFOHEADER OverlayBitmap;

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
