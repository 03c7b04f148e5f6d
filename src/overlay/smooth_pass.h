// smooth_pass.h: one smoothing pass over the overlay, in place.
//
// Two forms of the same pass. SmoothPass works on any bitmap and touches every inner row whole.
// SmoothPassAroundFlats gives the same pixels on a grey overlay but leaves alone the parts of rows
// that provably keep their value: a pixel whose nine inputs all equal its own value keeps it. On
// the bevel overlay that is everything but a ring along the frame, so the pass costs in proportion
// to the frame, not to the image.
#pragma once

#include "overlay/overlay_bitmap.h"

// Every pixel inside the border takes the rounded mean of the red bytes of its 3 x 3 block, into
// all three bytes. Rows go top to bottom and columns left to right, working in place: the left
// neighbour and the row above enter each sum already smoothed. previous, current and next are
// non-overlapping row slots of at least 3 * width bytes. Always returns 1.
int SmoothPass(OverlayBitmap* bitmap, BYTE* previous, BYTE* current, BYTE* next, int width,
               int height);

// A rectangle of the overlay (columns left..right, rows top..bottom, inclusive) all of whose
// pixels hold one grey; empty when left > right or top > bottom.
struct FlatArea {
    int left;
    int right;
    int top;
    int bottom;
    int grey;
};

// At most this many areas; no two share a pixel.
constexpr int kMaxFlatAreas = 5;
struct FlatAreas {
    int count;
    FlatArea area[kMaxFlatAreas];
};

// The pass of SmoothPass, for a bitmap whose every pixel is grey and whose flats hold what they
// claim. Pixels inside the flats that provably keep their value are neither read nor written.
// On return flats holds areas that are still flat after the pass, each within its old one.
// Returns 1 when some pixel changed, 0 when the pass left the bitmap as it was: every further pass
// would then change nothing either.
int SmoothPassAroundFlats(OverlayBitmap* bitmap, BYTE* previous, BYTE* current, BYTE* next,
                          int width, int height, FlatAreas* flats);
