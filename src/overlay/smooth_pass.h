// smooth_pass.h: one smoothing pass over the overlay, in place.
//
// Two forms of the same pass. SmoothPass works on any bitmap and touches every inner row whole.
// SmoothPassAroundFlats gives the same pixels on a grey overlay but leaves alone the pixels that
// provably keep their value: one whose nine inputs all equal its own value, and one none of whose
// inputs changed since the pass before computed it. On the bevel overlay the first is everything
// but a ring along the frame, so a pass costs in proportion to the frame, not to the image; the
// second keeps the many passes of a large blur to the few places still changing.
#pragma once

#include "overlay/changed_tiles.h"
#include "overlay/flat_areas.h"
#include "overlay/framed_overlay.h"
#include "overlay/overlay_bitmap.h"

// Every pixel inside the border takes the rounded mean of the red bytes of its 3 x 3 block, into
// all three bytes. Rows go top to bottom and columns left to right, working in place: the left
// neighbour and the row above enter each sum already smoothed. previous, current and next are
// non-overlapping row slots of at least 3 * width bytes. Always returns 1.
int SmoothPass(OverlayBitmap* bitmap, BYTE* previous, BYTE* current, BYTE* next, int width,
               int height);

// The pass of SmoothPass, for a bitmap whose every pixel is grey and whose flats hold what they
// claim. A pixel is neither read nor written where it provably keeps its value: inside a flat
// area, or where none of its inputs changed since the last pass computed it (tiles tell which
// changed; they must describe the last pass of this function over this bitmap, nothing else having
// changed it since). On return flats holds areas that are still flat after the pass, each within
// its old one, and tiles what this pass changed. Returns 1 when some pixel changed, 0 when the
// pass left the bitmap as it was: every further pass would then change nothing either.
int SmoothPassAroundFlats(OverlayBitmap* bitmap, BYTE* previous, BYTE* current, BYTE* next,
                          int width, int height, FlatAreas* flats, ChangedTiles* tiles);

// The same pass over the run's framed overlay, whose size it carries. A pixel of the hollow that
// would change marks the overlay spoiled; what the pass leaves is then of no use.
int SmoothPassAroundFlats(FramedOverlay* overlay, BYTE* previous, BYTE* current, BYTE* next,
                          FlatAreas* flats, ChangedTiles* tiles);
