// png_codec.h: what the PNG files share. png_codec.cpp holds the format's record, png_reader.cpp
// the reader, png_writer.cpp the writer (with png_deflate.h's image data where libdeflate is), and
// png_chunks.cpp the chunks of metadata, taken on reading and put on writing.
//
// libpng reports errors by calling back, and the callbacks leave through longjmp: a function that
// calls libpng while its jumps are set holds no object with a destructor. TakePngMetadata and
// PutPngMetadata are called from such frames (the reader's RunDecode, the writer's RunEncode), so
// they hold none across a call to libpng either.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pictures/picture_codec.h"

struct ReadRequest;

// Defined in png_codec.cpp; the reader's faults name it.
extern const PictureFormat kPngFormat;

// PNG keeps 16-bit samples big-endian; where the machine is little-endian libpng is asked to
// swap them on their way in and out.
inline bool PngNeedsSwap() {
    std::uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// The format's decode and encode (see PictureFormat).
bool DecodePng(const unsigned char* data, std::size_t size, const ReadRequest& request,
               Image* image, std::string* fault);
bool EncodePng(const Image& image, const WriteOptions& options, FILE* file, std::string* error);

// The profile, EXIF, XMP, texts, resolution and colour chunks libpng read, into meta.
void TakePngMetadata(png_structp png, png_infop info, Metadata* meta);

// The texts the writer gives libpng: meta's, each as compressed as it came (a keyword past the
// 79 bytes PNG allows is left out), then the XMP packet as an uncompressed iTXt. They point into
// meta, which has to outlive them.
std::vector<png_text> PngTexts(const Metadata& meta);

// meta's chunks into info, texts among them, before libpng writes the header.
void PutPngMetadata(png_structp png, png_infop info, const Metadata& meta,
                    const std::vector<png_text>& texts);
