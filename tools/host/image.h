// image.h: a decoded picture as the host keeps it while the module works on it.
//
// Pixels are 8 bits a channel, rows top first, packed with no padding: grey (1), grey and alpha
// (2), red green blue (3) or red green blue alpha (4). The pixel memory comes from stb's decoder
// and is released with FreeImage.
#pragma once

#include <string>

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = nullptr;
};

// Decodes a PNG, JPEG, BMP, TGA, GIF (first frame) or PNM file, chosen by its content. false with
// a message naming the file when it cannot be opened or decoded.
bool ReadImage(const std::string& path, Image* image, std::string* error);

// The picture's size from the file's header alone, without decoding it. false when the file
// cannot be opened or is no picture this program reads (ReadImage then says why).
bool ReadImageSize(const std::string& path, int* width, int* height);

void FreeImage(Image* image);
