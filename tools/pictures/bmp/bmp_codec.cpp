// bmp_codec.cpp: the BMP format's record: its signature, its extension and facts, with the
// reader (bmp_reader.cpp) and the writer (bmp_writer.cpp).
#include "pictures/bmp/bmp_codec.h"

namespace {

bool SniffBmp(const unsigned char* data, std::size_t size) {
    return StartsWith(data, size, "BM", 2);
}

constexpr FormatExtension kExtensions[] = {{"bmp", 0, true}};

}  // namespace

const PictureFormat kBmpFormat = {
    "BMP",
    "BMP",
    kExtensions,
    sizeof kExtensions / sizeof kExtensions[0],
    SniffBmp,
    BmpSize,
    DecodeBmp,
    EncodeBmp,
    /* grey, alpha, wide, icc, exif, xmp, frames */ {true, true, false, true, false, false, false},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {1, 1, false, false, false, "image/bmp"},
};
