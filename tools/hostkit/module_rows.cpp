// module_rows.cpp: channel shuffles between a host's pixel layouts and the module's rows.
#include "hostkit/module_rows.h"

#include <cstring>

// Converts rows between a host's one to four channels and three-byte rgb, copying three-channel
// rows whole and stepping through the others pixel by pixel.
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
        // With 2 channels this copies one byte and with 4 it copies three, so pixels must already
        // hold the row whose alpha is to be kept.
        std::memcpy(pixels, rgb, static_cast<size_t>(colours));
    }
}
