// module_rows.h: a host's pixels in and out of the module's rows, for every host of ours
// (button-host and the GIMP plug-in).
//
// Pixels come in four layouts, named by their channel count: 1 grey, 2 grey and alpha, 3 red
// green blue, 4 red green blue alpha. The module sees three bytes a pixel: grey goes out as three
// equal bytes and comes back from the first of them (the overlay is grey, so a grey row stays
// grey); alpha never leaves the host.
#pragma once

// The colour bytes of a pixel of the layout: 1 for grey, 3 for colour.
inline int ColourChannels(int channels) {
    return channels <= 2 ? 1 : 3;
}

inline bool HasAlpha(int channels) {
    return channels == 2 || channels == 4;
}

// count pixels of the given layout into the module's form.
void ToModuleRow(const unsigned char* pixels, int channels, int count, unsigned char* rgb);

// The module's result back into pixels of the given layout: colour only, alpha as it was.
void FromModuleRow(const unsigned char* rgb, int channels, int count, unsigned char* pixels);
