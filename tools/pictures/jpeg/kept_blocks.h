// kept_blocks.h: a JPEG written from a JPEG, keeping the input's coded blocks wherever the
// filter left their pixels as they were.
//
// The input's coefficients are read as they are coded (as a lossless transform reads them); the
// blocks in which the filter changed a pixel are coded again from the filtered pixels, with the
// input's quantisation tables and sampling, and put in their place; the whole is written from the
// coefficients. The kept blocks decode exactly as they did in the input, so the picture's inside
// takes no second generation of loss. Only the new blocks' neighbours in the decoder's chroma
// upsampling can differ beside them.
//
// The input's coefficients come from the reader's held decoder (held_coefficients.h), or from the
// kept file read again; the new blocks' tiles are coded here, the symbols counted and the tables
// made in huffman_tables.h, the output coded in bands and spliced in band_splice.h.
#pragma once

#include <cstdio>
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
