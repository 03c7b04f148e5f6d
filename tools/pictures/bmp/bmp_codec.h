// bmp_codec.h: what the BMP files share: the compression kinds and profile kind both the reader
// (bmp_reader.cpp) and the writer (bmp_writer.cpp) use, and the functions the format's record
// (bmp_codec.cpp) names. BMP is read and written here, as no maintained library does BMP alone.
#pragma once

#include <cstdint>
#include <string>

#include "pictures/picture_codec.h"

struct ReadRequest;

// Defined in bmp_codec.cpp; the reader's faults name it.
extern const PictureFormat kBmpFormat;

// An INFO header's compression field.
constexpr std::uint32_t kBmpRgb = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitfields = 3,
                        kBmpAlphaBitfields = 6;
constexpr std::uint32_t kBmpEmbedded = 0x4D424544;  // 'MBED', a V5 header's profile kind

// The format's size, decode and encode (see PictureFormat).
bool BmpSize(const unsigned char* data, std::size_t size, int* width, int* height);
bool DecodeBmp(const unsigned char* data, std::size_t size, const ReadRequest& request,
               Image* image, std::string* fault);
bool EncodeBmp(const Image& image, const WriteOptions& options, FILE* file, std::string* error);
