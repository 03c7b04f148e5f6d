// smooth_pass.h: one smoothing pass over the overlay, in place.
#pragma once

#include "overlay/overlay_bitmap.h"

// Every pixel inside the border takes the rounded mean of the red bytes of its 3 x 3 block, into
// all three bytes. Rows go top to bottom and columns left to right, working in place: the left
// neighbour and the row above enter each sum already smoothed. previous, current and next are
// non-overlapping row slots of at least 3 * width bytes. Always returns 1.
int SmoothPass(OverlayBitmap* bitmap, BYTE* previous, BYTE* current, BYTE* next, int width,
               int height);
