// bevel_overlay.h: draws the button's bevel for an image size into a new overlay.
#pragma once

#include "overlay/flat_areas.h"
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
