// jpeg_transcode.h: a JPEG written from a JPEG, keeping the input's coded blocks wherever the
// filter left their pixels as they were.
//
// The input's coefficients are read as they are coded (as a lossless transform reads them); the
// blocks in which the filter changed a pixel are coded again from the filtered pixels, with the
// input's quantisation tables and sampling, and put in their place; the whole is written from the
// coefficients. The kept blocks decode exactly as they did in the input, so the picture's inside
// takes no second generation of loss. Only the new blocks' neighbours in the decoder's chroma
// upsampling can differ beside them.
#pragma once

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <string>

#include "pictures/image.h"
#include "pictures/picture_format.h"

enum class KeptBlocks {
    kNotTried,  // the picture does not allow it: it is to be coded from its pixels
    kWritten,
    kFailed,  // with the reason in *error
};

// Writes the image that way when it allows it: read from a JPEG of the same size and kind (grey
// or colour, 8 bits), not turned, filtered with its changes marked, and no quality asked for.
KeptBlocks WriteKeepingBlocks(const Image& image, const WriteOptions& options, FILE* file,
                              std::string* error);

// Makes the pixels of a decoder in buffered-image mode that has read its whole file, as its
// output pass would, in bands of MCU rows on up to threads threads, into pixels (its output rows,
// packed). false when a band failed: the caller then makes them with the output pass.
bool DecodePixelsInBands(j_decompress_ptr source, unsigned char* pixels, int threads);
