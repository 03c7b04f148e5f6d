// tiff_codec.cpp: the TIFF format's record: its signatures (classic and BigTIFF, either byte
// order), its extensions and facts, with the reader (tiff_reader.cpp) and the writer
// (tiff_writer.cpp).
#include "pictures/tiff/tiff_codec.h"

namespace {

bool SniffTiff(const unsigned char* data, std::size_t size) {
    return StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) ||
           StartsWith(data, size, "II+\0", 4) || StartsWith(data, size, "MM\0+", 4);
}

constexpr FormatExtension kExtensions[] = {{"tif", 0, true}, {"tiff", 0, true}};

}  // namespace

const PictureFormat kTiffFormat = {
    "TIFF",
    "TIFF",
    kExtensions,
    sizeof kExtensions / sizeof kExtensions[0],
    SniffTiff,
    TiffSize,
    DecodeTiff,
    EncodeTiff,
    /* grey, alpha, wide, icc, exif, xmp, frames */ {true, true, true, true, false, true, true},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {0, 8, false, false, false, "image/tiff"},
};
