// held_coefficients.h: a JPEG decoder held open with a file's coefficients in it, as the reader
// hands it to the writer.
//
// A reader asked to keep the blocks decodes the file's entropy-coded data once, for the pixels, in
// buffered-image mode (where libjpeg keeps the coefficients whole), and leaves the decoder open
// with the picture (KeptSource::coefficients): the writer takes the coefficients from it rather
// than decoding the file a second time, and puts the new blocks of the changed units into its
// arrays. A writer that finds none makes one of its own and reads the kept file into it.
//
// The decoder's error state is part of the record, set up once when the decoder is made and never
// swapped: whoever calls libjpeg with the decoder (the reader as it reads, the writer as it takes
// the arrays) first sets errors.jump with setjmp in a frame that outlasts the calls, and the
// decoder's errors leave through it. The reader's decoder keeps the reader's warnings as faults;
// the writer only takes the arrays from it, of which libjpeg warns of nothing. The record does
// not move once made (the decoder points into it), so it lives where it is made: in a
// shared_ptr, or on the writer's stack.
#pragma once

#include "pictures/jpeg/libjpeg_glue.h"

struct JpegCoefficients {
    ErrorState errors;
    jpeg_decompress_struct decoder;
    jvirt_barray_ptr* arrays = nullptr;  // the coefficients, once read whole
    bool made = false;
    JpegCoefficients() = default;
    JpegCoefficients(const JpegCoefficients&) = delete;
    JpegCoefficients& operator=(const JpegCoefficients&) = delete;
    ~JpegCoefficients() {
        if (made) jpeg_destroy_decompress(&decoder);
    }
};

// Sets the record's error state up and makes its decoder with it.
inline void MakeHeldDecoder(JpegCoefficients* held, Warnings warnings) {
    MakeErrorState(&held->errors, warnings);
    CreateDecompressor(&held->decoder, &held->errors);
    held->made = true;
}
