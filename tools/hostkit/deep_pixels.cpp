// deep_pixels.cpp: the pixels the filter left alone, kept exact on deeper pictures.
#include "hostkit/deep_pixels.h"

void KeepUnchangedPixels(const DeepRow& row) {
    size_t colourBytes = static_cast<size_t>(row.pixelBytes - row.alphaBytes);
    for (int x = 0; x < row.count; ++x) {
        size_t at = static_cast<size_t>(x) * static_cast<size_t>(row.channels);
        size_t deep = static_cast<size_t>(x) * static_cast<size_t>(row.pixelBytes);
        if (ColourLeftAsServed(row.served + at, row.received + at, row.channels)) {
            std::memcpy(row.converted + deep, row.original + deep,
                        static_cast<size_t>(row.pixelBytes));
        } else if (row.alphaBytes > 0) {
            std::memcpy(row.converted + deep + colourBytes, row.original + deep + colourBytes,
                        static_cast<size_t>(row.alphaBytes));
        }
    }
}
