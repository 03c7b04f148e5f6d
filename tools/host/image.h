// image.h: a decoded picture as the host keeps it while the module works on it.
//
// pixels holds 8 bits a channel, rows top first (as stored in the file, before any turn), packed
// with no padding: grey (1), grey and alpha (2), red green blue (3) or red green blue alpha (4).
// The module works on these. A file with 16 bits a channel also keeps its own samples in wide,
// in the same layout, so that a writer that holds 16 bits can give back the input's value
// wherever the filter left a sample as it was (see Wide16 in picture_depth.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture_metadata.h"

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels;
    std::vector<std::uint16_t> wide;  // empty unless the file had 16 bits a channel
    Metadata metadata;
};

// Decodes a PNG, JPEG, GIF (first frame), TIFF (first page), WebP, BMP, TGA or PNM file, chosen
// by its content. false with a message naming the file and the fault when it cannot be opened,
// is no picture this program reads, or is damaged: a file that ends early, fails a checksum its
// format defines, or lies about its size is refused, never patched up.
bool ReadImage(const std::string& path, Image* image, std::string* error);

// The picture's stored size from the file's first bytes alone, without decoding it. false when
// the file cannot be opened or its size is not found there (ReadImage then decides).
bool ReadImageSize(const std::string& path, int* width, int* height);

void FreeImage(Image* image);
