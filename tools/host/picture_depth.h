// picture_depth.h: between the file's 16 bits a channel and the filter's 8.
//
// The module works on 8 bits. A 16-bit sample is brought to 8 bits with rounding; where the
// filter leaves the 8-bit value as it was, a writer that holds 16 bits gives back the input's own
// sample, and where the filter changed it, the new 8-bit value scaled to 16 bits (v x 257), so
// nothing the filter did not touch loses its depth.
#pragma once

#include <cstdint>

#include "image.h"

inline unsigned char To8(std::uint16_t v) {
    return static_cast<unsigned char>((unsigned(v) * 255u + 32767u) / 65535u);
}

// Sample i of the image at 16 bits, by the rule above; the image's own 8 bits times 257 when
// the file had 8.
inline std::uint16_t Wide16(const Image& image, std::size_t i) {
    unsigned char v = image.pixels[i];
    if (!image.wide.empty() && To8(image.wide[i]) == v) return image.wide[i];
    return static_cast<std::uint16_t>(v * 257u);
}
