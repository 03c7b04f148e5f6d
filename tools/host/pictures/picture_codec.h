// picture_codec.h: the readers and writers of every picture format, one pair a format, and what
// they share.
//
// A reader takes the whole file in memory and fills an Image in the file's own channels (and
// depth, see image.h). It returns false with a fault that names the format and what is wrong
// ("damaged PNG: ends early after row 211 of 400"); the caller puts the file's name in front.
// A size reader finds the stored size in the file's first bytes; false when they do not hold it.
// A writer encodes an Image into an open file and returns false with a reason when it cannot.
//
// PNG, JPEG, GIF, TIFF and WebP go through their libraries (libpng with zlib, libjpeg-turbo,
// giflib, libtiff, libwebp); BMP, TGA and PNM, which no maintained library reads on its own, are
// read and written by the code in bmp_codec.cpp, tga_codec.cpp and pnm_codec.cpp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "image.h"

enum class PictureFormat { kUnknown, kPng, kJpeg, kGif, kTiff, kWebp, kBmp, kTga, kPnm };

// The format a file is in, from its first bytes.
PictureFormat SniffFormat(const unsigned char* data, std::size_t size);

// "PNG", "JPEG", ...
const char* FormatName(PictureFormat format);

// Sizes the module cannot take are refused by every reader before it allocates pixels, with the
// host's message for them. Then the pixels (and the 16-bit samples when wide) are allocated,
// unset: the reader writes every sample.
bool StartPicture(Image* image, int width, int height, int channels, bool wide, std::string* fault);
std::string TooLargeFault(int width, int height);

// "damaged FORMAT: detail".
std::string Damaged(PictureFormat format, const std::string& detail);
// "ends early after row N of H".
std::string EndsEarly(int rowsDone, int height);

struct WriteOptions {
    int quality = 90;      // JPEG and WebP, 1 to 100; WebP at 100 is lossless
    bool pnmGrey = false;  // PNM writers: P5/grey PAM rather than P6
    bool pam = false;      // write PAM (P7), which keeps alpha
};

bool DecodePng(const unsigned char* data, std::size_t size, Image* image, std::string* fault);
bool PngSize(const unsigned char* data, std::size_t size, int* width, int* height);
bool EncodePng(const Image& image, FILE* file, std::string* error);

bool DecodeJpeg(const unsigned char* data, std::size_t size, Image* image, std::string* fault);
bool JpegSize(const unsigned char* data, std::size_t size, int* width, int* height);
bool EncodeJpeg(const Image& image, const WriteOptions& options, FILE* file, std::string* error);

bool DecodeGif(const unsigned char* data, std::size_t size, Image* image, std::string* fault);
bool GifSize(const unsigned char* data, std::size_t size, int* width, int* height);

bool DecodeTiff(const unsigned char* data, std::size_t size, Image* image, std::string* fault);
bool TiffSize(const unsigned char* data, std::size_t size, int* width, int* height);
bool EncodeTiff(const Image& image, FILE* file, std::string* error);

bool DecodeWebp(const unsigned char* data, std::size_t size, Image* image, std::string* fault);
bool WebpSize(const unsigned char* data, std::size_t size, int* width, int* height);
bool EncodeWebp(const Image& image, const WriteOptions& options, FILE* file, std::string* error);

bool DecodeBmp(const unsigned char* data, std::size_t size, Image* image, std::string* fault);
bool BmpSize(const unsigned char* data, std::size_t size, int* width, int* height);
bool EncodeBmp(const Image& image, FILE* file, std::string* error);

bool DecodeTga(const unsigned char* data, std::size_t size, Image* image, std::string* fault);
bool TgaSize(const unsigned char* data, std::size_t size, int* width, int* height);
bool EncodeTga(const Image& image, FILE* file, std::string* error);

bool DecodePnm(const unsigned char* data, std::size_t size, Image* image, std::string* fault);
bool PnmSize(const unsigned char* data, std::size_t size, int* width, int* height);
bool EncodePnm(const Image& image, const WriteOptions& options, FILE* file, std::string* error);

// Writes all of bytes to file; false with "cannot write: ..." when the write fails.
bool WriteAll(FILE* file, const void* bytes, std::size_t size, std::string* error);
