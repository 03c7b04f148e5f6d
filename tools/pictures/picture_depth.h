// picture_depth.h: between the file's 16 bits a channel and the filter's 8.
//
// The module works on 8 bits. A 16-bit sample is brought to 8 bits with rounding. After the
// filter's run its caller settles the 16-bit samples by the rule every host of the module keeps
// (unchanged pixels keep their own deep samples, changed ones take the new 8-bit values scaled to
// 16 bits, v x 257), so a writer that holds 16 bits writes wide as it stands.
#pragma once

#include <cstdint>

#include "pictures/image.h"

inline unsigned char To8(std::uint16_t v) {
    return static_cast<unsigned char>((unsigned(v) * 255u + 32767u) / 65535u);
}

// Sample i of the image at 16 bits: its own 16-bit sample where the file had 16 bits, else its 8
// bits times 257.
inline std::uint16_t Wide16(const Image& image, std::size_t i) {
    if (image.wide.empty()) return static_cast<std::uint16_t>(image.pixels[i] * 257u);
    return image.wide[i];
}
