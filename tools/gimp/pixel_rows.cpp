// pixel_rows.cpp: the pixels the filter left alone, kept exact on deeper drawables.
#include "pixel_rows.h"

#include <cstring>

// Walks one row pixel by pixel, comparing the served and received 8-bit colours to decide whether
// a converted pixel gets back all its original bytes or its alpha alone.
void KeepUnchangedPixels(const DeepRow& row) {
    int colours = ColourChannels(row.channels);
    size_t colourBytes = static_cast<size_t>(row.pixelBytes - row.alphaBytes);
    for (int x = 0; x < row.count; ++x) {
        // The 8-bit rows step by channels, the deep rows by pixelBytes: with 16-bit RGBA, pixel 2
        // starts at byte 8 and byte 16.
        size_t at = static_cast<size_t>(x) * static_cast<size_t>(row.channels);
        size_t deep = static_cast<size_t>(x) * static_cast<size_t>(row.pixelBytes);
        bool unchanged =
            std::memcmp(row.served + at, row.received + at, static_cast<size_t>(colours)) == 0;
        if (unchanged) {
            std::memcpy(row.converted + deep, row.original + deep,
                        static_cast<size_t>(row.pixelBytes));
        } else if (row.alphaBytes > 0) {
            std::memcpy(row.converted + deep + colourBytes, row.original + deep + colourBytes,
                        static_cast<size_t>(row.alphaBytes));
        }
    }
}
