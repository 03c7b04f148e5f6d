// picture_files.h: pictures for the host suite, written in every format the host reads and read
// back, both through tools and libraries that are not the host's own code: netpbm's converters
// and ImageMagick for writing, and for reading the format's own library (libpng, libtiff,
// libwebp) or netpbm's decoders (JPEG, GIF, BMP, TGA, PNM).
#pragma once

#include <string>

// The Picture record and the pictures the cases make.
#include "support/made_pictures.h"

enum class FileKind { kPng, kJpeg, kTiff, kWebp, kBmp, kTga, kGif, kPpm, kPgm, kPam };

// "png", "jpg", "tif", ...: the extension ReadPicture knows the kind by.
const char* KindExtension(FileKind kind);

// Writes the picture in the kind, through netpbm's converters (PNG, JPEG at quality 95, BMP,
// TGA, GIF) or ImageMagick (TIFF with LZW, WebP lossless); PNM and PAM as the header and the
// samples. GIF keeps 256 of the colours; PGM takes grey. A picture with wide samples is written at
// 16 bits where the kind holds them.
void WritePicture(const std::string& path, const Picture& picture, FileKind kind);

// Writes the picture as PAM (or PGM/PPM when plain), its samples at maxval.
void WriteNetpbm(const std::string& path, const Picture& picture);

// Decodes a file, chosen by its extension, in its own channels; false when it does not decode.
bool ReadPicture(const std::string& path, Picture* picture);

// Runs a shell command; true when it exits 0.
bool Shell(const std::string& command);
// path in single quotes, for a shell command.
std::string Quoted(const std::string& path);
// exiftool's value of one tag (-n: numbers as numbers), without the line's end.
std::string ExifTag(const std::string& path, const std::string& tag);

// The fake filter's effect: each colour byte v becomes 255 - v; alpha stays.
Picture Inverted(const Picture& picture);

// The largest difference between two pictures' bytes, or 256 when their shapes differ.
int LargestDifference(const Picture& a, const Picture& b);
