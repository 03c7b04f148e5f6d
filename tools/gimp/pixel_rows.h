// pixel_rows.h: a drawable's 8-bit pixels and the module's rows, and the rule that keeps the
// pixels the filter leaves alone exact on deeper drawables.
//
// Pixels come in four layouts, named by their channel count as GIMP's 8-bit formats have them:
// 1 grey, 2 grey and alpha, 3 red green blue, 4 red green blue alpha. The module sees three bytes
// a pixel: grey goes out as three equal bytes and comes back from the first of them (the overlay
// is grey, so a grey row stays grey); alpha never leaves the plug-in.
#pragma once

inline bool HasAlpha(int channels) {
    return channels == 2 || channels == 4;
}
inline int ColourChannels(int channels) {
    return channels <= 2 ? 1 : 3;
}

// count pixels of the given layout into the module's form.
void ToModuleRow(const unsigned char* pixels, int channels, int count, unsigned char* rgb);

// The module's result back into pixels of the given layout: colour only, alpha as it was.
void FromModuleRow(const unsigned char* rgb, int channels, int count, unsigned char* pixels);

// One row of a drawable at its own depth, as it was and as the filter's 8-bit result converted
// to that depth, with the 8-bit pixels served and received.
struct DeepRow {
    const unsigned char* served;    // 8-bit pixels the module was given (channels a pixel)
    const unsigned char* received;  // 8-bit pixels with the module's result
    int channels;
    const unsigned char* original;  // the drawable's own pixels, pixelBytes each
    unsigned char* converted;       // received at the drawable's depth; receives the row to store
    int pixelBytes;
    int alphaBytes;  // the last alphaBytes of a pixel hold its alpha (0 without alpha)
    int count;
};

// Where the filter left a pixel's colour as served, the pixel takes its original bytes again, so
// values finer than 8 bits survive; every other pixel keeps the converted 8-bit result with its
// original alpha bytes.
void KeepUnchangedPixels(const DeepRow& row);
