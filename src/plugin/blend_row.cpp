// blend_row.cpp: the per-pixel mix of the overlay into the image.
//
// Tone comes from the settings file unchecked, so the weight and the products are computed in 64
// bits: for tones from 0 to 100 they give exactly what 32 bits would, and for any other tone
// they stay defined instead of overflowing. Only the low 8 bits of each quotient are kept.
#include "plugin/blend_row.h"

#include <cstdint>

void BlendRow(BYTE* result, const BYTE* source, int width, int tone) {
    for (int x = 0; x < width; ++x) {
        BYTE* o = result + 3 * x;
        const BYTE* s = source + 3 * x;
        std::int64_t distance = 128 - o[0];
        if (distance < 0) distance = -distance;
        // Taken once, before the pixel's bytes are overwritten; only the first byte decides it.
        std::int64_t weight = distance * tone / 128;
        for (int k = 0; k < 3; ++k) {
            std::int64_t mixed = (o[k] * weight + s[k] * (100 - weight)) / 100;
            o[k] = static_cast<BYTE>(mixed & 0xFF);
        }
    }
}
