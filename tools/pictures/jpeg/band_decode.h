// band_decode.h: the reader's pixels of a JPEG decoded in bands of MCU rows side by side, from
// the coefficients it holds for the writer.
//
// A reader that keeps the blocks decodes the whole file into its coefficient arrays first
// (buffered-image mode); libjpeg's output pass would then make the pixels on one thread.
#pragma once

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

// Makes the pixels of a decoder in buffered-image mode that has read its whole file, as its
// output pass would, in bands of MCU rows on up to threads threads, into pixels (its output rows,
// packed). false when a band failed: the caller then makes them with the output pass.
bool DecodePixelsInBands(j_decompress_ptr source, unsigned char* pixels, int threads);
