// blend_row.h: the mix of one overlay row into one image row.
#pragma once

#include "platform/win32.h"

// Mixes pixels 0 to width - 1 of source into result, which holds the overlay row and receives the
// mix. Each pixel's weight is (|128 - v| * tone) / 128, v being the pixel's first overlay byte;
// each byte becomes (overlay * weight + source * (100 - weight)) / 100, of which the low 8 bits
// are stored. Both rows hold 3 bytes per pixel.
void BlendRow(BYTE* result, const BYTE* source, int width, int tone);

// The weights of one tone, worked out once for a whole run.
struct BlendWeights {
    int tone;
    BYTE of[256];  // by overlay value, for tones 0 to 100
};
BlendWeights WeightsOfTone(int tone);

// BlendRow with the weights of its tone.
void BlendRowWith(BYTE* result, const BYTE* source, int width, const BlendWeights& weights);

// BlendRow over a row whose overlay columns greyFirst to greyLast (none when first > last) are
// 128 and not in result: those pixels take the source's bytes.
void BlendRowAround(BYTE* result, const BYTE* source, int width, const BlendWeights& weights,
                    int greyFirst, int greyLast);

// Which build of the mixing loops runs: the one the processor allows (as it starts), or, for
// tests that hold the two to the same bytes, the portable one or the AVX2 one (only where
// BlendAvx2Available says so).
enum { kBlendChosen = 0, kBlendPortable = 1, kBlendAvx2 = 2 };
extern int g_blendPath;
bool BlendAvx2Available();
