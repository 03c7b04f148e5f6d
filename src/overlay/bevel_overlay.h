// bevel_overlay.h: draws the button's bevel for an image size into a new overlay.
#pragma once

#include "overlay/flat_areas.h"
#include "overlay/framed_overlay.h"
#include "overlay/overlay_bitmap.h"

// A new overlay of width x height: grey 128 inside, frameHeight white bands at the top and black
// bands at the bottom, frameWidth light edges at the left and dark edges at the right, then blur
// smoothing passes; all from g_settings, which the caller has loaded. The caller owns the locked
// result and releases it with FreeLockedBlock. Null, holding nothing, when memory is short or
// OverlayBitmapFits refuses the size.
OverlayBitmap* BuildBevelOverlay(int width, int height);

// Where drawing the bevel for these sizes leaves one grey over a rectangle, as the smoothing
// passes take it: none when two bands or two edges overlap.
FlatAreas FlatAreasOfBevel(int width, int height, int frameWidth, int frameHeight);

// The overlay of BuildBevelOverlay as the filter run keeps it: the same blocks, allocated in the
// same order and failing alike, but the pixels held as framed describes (the plain bitmap where no
// hollow can be had). Each row's pixels, read with ReadRunRow, are those of BuildBevelOverlay's
// bitmap. The caller releases the result with FreeLockedBlock.
OverlayBitmap* BuildRunOverlay(int width, int height, FramedOverlay* framed);

// The hollow's first distance from the bevel's flat inside, for tests that make it too close so
// that the smoothing spoils it; -1, as it starts, lets the builder choose by the blur.
extern int g_firstHollowMargin;

// Row row of the overlay into buffer, pixel x at bytes 3x, except the hollow's columns in the row,
// hollowFirst to hollowLast (none when first > last), which hold 128 and are not touched.
void ReadRunRow(const FramedOverlay& overlay, const OverlayBitmap* bitmap, int row, BYTE* buffer,
                int* hollowFirst, int* hollowLast);
