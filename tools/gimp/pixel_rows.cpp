// pixel_rows.cpp: channel shuffles between the drawable's layouts and the module's rows.
#include "pixel_rows.h"

#include <cstring>

void ToModuleRow(const unsigned char* pixels, int channels, int count, unsigned char* rgb) {
    if (channels == 3) {
        std::memcpy(rgb, pixels, static_cast<size_t>(count) * 3);
        return;
    }
    for (int x = 0; x < count; ++x, pixels += channels, rgb += 3) {
        if (channels <= 2) {
            rgb[0] = rgb[1] = rgb[2] = pixels[0];
        } else {
            rgb[0] = pixels[0];
            rgb[1] = pixels[1];
            rgb[2] = pixels[2];
        }
    }
}

void FromModuleRow(const unsigned char* rgb, int channels, int count, unsigned char* pixels) {
    if (channels == 3) {
        std::memcpy(pixels, rgb, static_cast<size_t>(count) * 3);
        return;
    }
    int colours = ColourChannels(channels);
    for (int x = 0; x < count; ++x, pixels += channels, rgb += 3) {
        std::memcpy(pixels, rgb, static_cast<size_t>(colours));
    }
}

void KeepUnchangedPixels(const DeepRow& row) {
    int colours = ColourChannels(row.channels);
    size_t colourBytes = static_cast<size_t>(row.pixelBytes - row.alphaBytes);
    for (int x = 0; x < row.count; ++x) {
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
