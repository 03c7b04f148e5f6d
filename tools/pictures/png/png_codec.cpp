// png_codec.cpp: the PNG format's record: its signature, its size from the header chunk (IHDR,
// always first), its extension and facts, with the reader (png_reader.cpp) and the writer
// (png_writer.cpp).
#include "pictures/png/png_codec.h"

namespace {

bool PngSize(const unsigned char* data, std::size_t size, int* width, int* height) {
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 |
               std::uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    std::uint32_t w = be32(16), h = be32(20);
    if (w > PNG_UINT_31_MAX || h > PNG_UINT_31_MAX) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool SniffPng(const unsigned char* data, std::size_t size) {
    return StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8);
}

constexpr FormatExtension kExtensions[] = {{"png", 0, true}};

}  // namespace

const PictureFormat kPngFormat = {
    "PNG",
    "PNG",
    kExtensions,
    sizeof kExtensions / sizeof kExtensions[0],
    SniffPng,
    PngSize,
    DecodePng,
    EncodePng,
    /* grey, alpha, wide, icc, exif, xmp, frames */ {true, true, true, true, true, true, false},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {0, 1, false, false, false, "image/png"},
};
