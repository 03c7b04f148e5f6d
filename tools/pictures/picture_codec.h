// picture_codec.h: what the codec files share (see picture_format.h for what each exports).
//
// PNG, JPEG, GIF, TIFF, WebP, HEIF and AVIF, and JPEG XL go through their libraries (libpng with
// zlib or libdeflate, libjpeg-turbo, giflib, libtiff, libwebp, libheif, libjxl), where the build
// has them; BMP, TGA and PNM, which no maintained library reads on its own, are read and written by
// the code in bmp/, tga_codec.cpp and pnm_codec.cpp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "pictures/image.h"
#include "pictures/picture_format.h"

// Sizes the module cannot take are refused by every reader before it allocates pixels, with the
// host's message for them. Then the pixels (and the 16-bit samples when wide) are allocated,
// unset: the reader writes every sample.
bool StartPicture(Image* image, int width, int height, int channels, bool wide, std::string* fault);

// For the resolution, which PNG and BMP keep in pixels a metre.
constexpr double kMetresPerInch = 0.0254;

// "damaged FORMAT: detail".
std::string Damaged(const PictureFormat& format, const std::string& detail);
// For a file that may well be sound but uses what this program does not read (64-bit samples, a
// JPEG process libjpeg does not know): "unsupported FORMAT: detail".
std::string Unsupported(const PictureFormat& format, const std::string& detail);
// "only the first of N frames is used" (or pages), for the notes of a reader that takes one.
std::string FirstOnlyNote(int count, const char* what);

// The most that a file's frames or pages may take in memory all told, whatever each passes; those
// past it are left out, with LeftOutNote's note.
constexpr std::size_t kFramesMostBytes = std::size_t(1) << 30;
std::string LeftOutNote(int count, const char* what);
// "ends early after row N of H".
std::string EndsEarly(int rowsDone, int height);

// Whether the data starts with the n bytes of magic.
bool StartsWith(const unsigned char* data, std::size_t size, const char* magic, std::size_t n);

// The C library's text for an errno value.
std::string ErrnoText(int error);

// Writes all of bytes to file; false with "cannot write: ..." when the write fails.
bool WriteAll(FILE* file, const void* bytes, std::size_t size, std::string* error);
