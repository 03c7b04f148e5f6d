// picture_depth.h: between the file's 16 bits a channel and the filter's 8.
//
// The module works on 8 bits. A 16-bit sample is brought to 8 bits with rounding; where the
// filter leaves a pixel as it was, a writer that holds 16 bits gives back the input's own
// samples, and where the filter changed it, the new 8-bit values scaled to 16 bits (v x 257), so
// nothing the filter did not touch loses its depth.
#pragma once

#include <cstdint>

#include "hostkit/deep_pixels.h"
#include "image.h"

inline unsigned char To8(std::uint16_t v) {
    return static_cast<unsigned char>((unsigned(v) * 255u + 32767u) / 65535u);
}

// Whether the filter left pixel p's colour as the file had it, by the host kit's rule: what the
// module was served is the file's samples brought to 8 bits.
inline bool ColourKept(const Image& image, std::size_t p) {
    std::size_t first = p * std::size_t(image.channels);
    unsigned char served[4] = {};
    for (int c = 0; c < ColourChannels(image.channels); ++c)
        served[c] = To8(image.wide[first + c]);
    return ColourLeftAsServed(served, &image.pixels[first], image.channels);
}

// Sample i of the image at 16 bits, by the rule above, pixel by pixel: the file's own samples
// where the filter left the pixel's colour as it was (and alpha always, which it never touches),
// else the new 8-bit values times 257; the image's own 8 bits times 257 when the file had 8.
inline std::uint16_t Wide16(const Image& image, std::size_t i) {
    unsigned char v = image.pixels[i];
    if (image.wide.empty()) return static_cast<std::uint16_t>(v * 257u);
    std::size_t channels = std::size_t(image.channels);
    bool alpha = HasAlpha(image.channels) && i % channels == channels - 1;
    if (alpha || ColourKept(image, i / channels)) return image.wide[i];
    return static_cast<std::uint16_t>(v * 257u);
}
