// png_deflate.h: a PNG's image data compressed by libdeflate instead of zlib, in parts on several
// threads.
//
// libdeflate compresses a whole buffer at once, about two and a half times as fast as zlib at
// the same level on a photograph, and a little smaller. The rows are filtered here as libpng
// filters them when it may choose among all five filters (its heuristic: the filter whose bytes,
// taken as signed, sum to the least magnitude; the earlier filter on a tie), and libpng writes the
// compressed stream as its IDAT chunks, of the size it gives its own, with every other chunk of
// the file as it writes them.
//
// The rows are cut into parts of whole rows, as many rows a part as the picture's row size puts
// in kPngPartBytes, so the cut is the picture's and never the thread count's: each part is
// filtered and compressed on its own (a filter looks at the row above, which is the picture's,
// not the previous part's output), and the parts are joined into one zlib stream. Every part but
// the last then ends as a sync flush would end it: its final block made an ordinary one and an
// empty stored block after it, so that the next part starts on a byte. A picture of one part is
// the stream libdeflate alone makes.
//
// The compression is built only where libdeflate is (BUTTON_HAVE_LIBDEFLATE): every build that is
// to give the same bytes must be built alike, so the choice is made by one option for all of them
// (cmake/deflate_library.cmake, on by default). The filtering is built everywhere, so that every
// build's suite checks it against libpng.
#pragma once

#include <cstddef>
#include <vector>

#include "pictures/image.h"
#include "pictures/picture_format.h"

// The size of each IDAT chunk libpng writes (its compression buffer's default).
constexpr std::size_t kIdatChunkBytes = 8192;

// The filtered bytes a part holds at most (a part holds one row when a row is larger). Measured
// on a grainy 24-megapixel photograph at kPngLevel on 15 threads: parts of 1/4, 1/2, 1, 2 and 4
// MiB gave files within 0.03 % of each other's size (the larger the smaller), and peaks of 194,
// 215, 230, 260 and 320 MiB, as each thread's compressor holds more of a longer part.
constexpr std::size_t kPngPartBytes = std::size_t(1) << 18;

// libdeflate's levels, by how much of a part's filtered bytes are zeros (flat areas). Measured on
// 24-megapixel pictures against zlib at level 7 on the same filters (ImageMagick's files): on a
// grainy photograph levels 4 to 9 were 2 % larger, 10 1.2 % larger, 11 0.13 % smaller and 12
// 0.38 % smaller, 12 taking a fifth more processor time than 10 or 11 (three to four times 7's). On
// a flat picture level 7 was a quarter smaller than zlib, 11 and 12 about a third; its parts
// nearly all zeros gained 0.01 % from 11 over 7 at eight times the time, and its parts half flat
// (a detailed patch beside a flat sky) 0.06 % from 12 over 11 at 40 % more.
constexpr int kPngLevel = 12;
constexpr int kPngMixedLevel = 11;
constexpr int kPngFlatLevel = 7;

// The image's rows at the depth the file holds (16 bits when the image has wide samples), each
// after its filter type byte, filtered as libpng would with all five filters allowed: the bytes
// libpng would compress. false when memory is short.
bool FilterPngRows(const Image& image, Samples<unsigned char>* filtered);

// How many rows each part holds: the rows of kPngPartBytes, at least one.
std::size_t PngPartRows(const Image& image);

// The zlib stream of the filtered rows, in the order its parts are to be written; the stream is
// their concatenation.
struct DeflatedRows {
    std::vector<std::vector<unsigned char>> parts;
    std::size_t size = 0;
};

// A raw deflate stream (one part's) ended so that another may follow it: its final block made an
// ordinary one, then an empty stored block to end it on a byte. false when the bytes are not a
// whole deflate stream.
bool EndDeflatePart(std::vector<unsigned char>* part);

// The level a part of filtered rows is compressed at: kPngFlatLevel when at least 19 bytes in 20
// are zeros, kPngMixedLevel when at least half are, else kPngLevel.
int PngPartLevel(const unsigned char* filtered, std::size_t bytes);

// The rows filtered and compressed as one zlib stream, on up to options.threads threads.
// Reports progress up to nine tenths, as parts are done. false when memory is short.
bool DeflatePngRows(const Image& image, const WriteOptions& options, DeflatedRows* stream);
