// deep_pixels.h: the rule that keeps a deep picture's pixels exact where the filter left them
// alone, for every host that serves the module 8-bit rows of a picture with more bits.
//
// The module works on 8 bits a channel. A host serves it a deep picture's pixels brought to 8
// bits; where the module's result for a pixel has the colour it was served, the pixel keeps its
// own deep samples, so values finer than 8 bits survive; every other pixel takes the result at
// its depth with its own alpha. Pixels are in the layouts of module_rows.h.
#pragma once

#include <cstring>

#include "hostkit/module_rows.h"

// Whether the module gave back a pixel's colour as it was served (channels a pixel; alpha, which
// never reaches the module, is not compared).
inline bool ColourLeftAsServed(const unsigned char* served, const unsigned char* received,
                               int channels) {
    return std::memcmp(served, received, static_cast<size_t>(ColourChannels(channels))) == 0;
}

// One row of a picture at its own depth, as it was and as the filter's 8-bit result converted
// to that depth, with the 8-bit pixels served and received.
struct DeepRow {
    const unsigned char* served;    // 8-bit pixels the module was given (channels a pixel)
    const unsigned char* received;  // 8-bit pixels with the module's result
    int channels;
    const unsigned char* original;  // the picture's own pixels, pixelBytes each
    unsigned char* converted;       // received at the picture's depth; receives the row to store
    int pixelBytes;
    int alphaBytes;  // the last alphaBytes of a pixel hold its alpha (0 without alpha)
    int count;
};

// The rule above over one row: converted keeps each pixel's original bytes where the colour came
// back as served, and its original alpha bytes everywhere.
void KeepUnchangedPixels(const DeepRow& row);
