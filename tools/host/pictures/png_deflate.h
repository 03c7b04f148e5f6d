// png_deflate.h: a PNG's image data compressed by libdeflate instead of zlib.
//
// libdeflate compresses a whole buffer at once, about two and a half times as fast as zlib at
// the same level on a photograph, and a little smaller. The rows are filtered here as libpng
// filters them when it may choose among all five filters (its heuristic: the filter whose bytes,
// taken as signed, sum to the least magnitude; the earlier filter on a tie), the filtered rows are
// compressed as one zlib stream, and libpng writes that stream as its IDAT chunks, of the size it
// gives its own, with every other chunk of the file as it writes them.
//
// The compression is built only where libdeflate is (BUTTON_HAVE_LIBDEFLATE): every build that is
// to give the same bytes must be built alike, so the choice is made by one option for all of them
// (cmake/deflate_library.cmake, on by default). The filtering is built everywhere, so that every
// build's suite checks it against libpng.
#pragma once

#include <cstddef>
#include <vector>

#include "image.h"
#include "picture_format.h"

// The size of each IDAT chunk libpng writes (its compression buffer's default).
constexpr std::size_t kIdatChunkBytes = 8192;

// The image's rows at the depth the file holds (16 bits when the image has wide samples), each
// after its filter type byte, filtered as libpng would with all five filters allowed: the bytes
// libpng would compress. Reports progress up to a fifth. false when memory is short.
bool FilterPngRows(const Image& image, const WriteOptions& options,
                   Samples<unsigned char>* filtered);

// Those rows compressed into stream as one zlib stream. Reports progress up to nine tenths.
// false when memory is short.
bool DeflatePngRows(const Image& image, const WriteOptions& options,
                    std::vector<unsigned char>* stream);
