// pixel_rows.h: a drawable's 8-bit pixels and the module's rows, and the rule that keeps the
// pixels the filter leaves alone exact on deeper drawables.
//
// Pixels come in the four layouts of module_rows.h, named by their channel count as GIMP's 8-bit
// formats have them.
#pragma once

#include "module_rows.h"

inline bool HasAlpha(int channels) {
    return channels == 2 || channels == 4;
}

// One row of a drawable at its own depth, as it was and as the filter's 8-bit result converted
// to that depth, with the 8-bit pixels served and received.
struct DeepRow {
    const unsigned char* served;    // 8-bit pixels the module was given (channels a pixel)
    const unsigned char* received;  // 8-bit pixels with the module's result
    int channels;
    const unsigned char* original;  // the drawable's own pixels, pixelBytes each
    unsigned char* converted;       // received at the drawable's depth; receives the row to store
    int pixelBytes;
    int alphaBytes;  // the last alphaBytes of a pixel hold its alpha (0 without alpha)
    int count;
};

// Where the filter left a pixel's colour as served, the pixel takes its original bytes again, so
// values finer than 8 bits survive; every other pixel keeps the converted 8-bit result with its
// original alpha bytes.
void KeepUnchangedPixels(const DeepRow& row);
