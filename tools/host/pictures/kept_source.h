// kept_source.h: what a writer may take over from the file a picture was read from.
//
// A JPEG written from a JPEG keeps the coded blocks of the input wherever the filter left their
// pixels as they were, so those parts of the picture take no second generation of loss. For that
// the reader keeps the file's bytes, the turn that stood the picture upright is noted, and the
// filter run marks which 8 x 8 cells of the picture it changed.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// A JPEG decoder left open after the read with the file's coefficients in it (jpeg_transcode.h),
// so that the writer need not decode the file's entropy-coded data a second time.
struct JpegCoefficients;

struct KeptSource {
    // The whole input file, for the formats whose writer can reuse it (see KeepsSourceFile);
    // null otherwise. owner holds the block the bytes live in.
    std::shared_ptr<const void> owner;
    const unsigned char* file = nullptr;
    std::size_t fileSize = 0;
    // Set by the reader's caller before the read: whether the picture's writer may keep the
    // input's coded blocks (a JPEG written without a quality asked for), and whether the picture
    // will be turned upright by its EXIF orientation (it then cannot). A JPEG reader then holds
    // its decoder's coefficients in coefficients, beside the pixels, for the writer.
    bool blocksWanted = false;
    bool turnWanted = false;
    // How many threads the reader may use for one picture.
    int threads = 1;
    std::shared_ptr<JpegCoefficients> coefficients;
    // The orientation (1 to 8) by which the stored rows were turned upright; 1 when they were not.
    int turn = 1;
    // Whether the cells below were filled by a filter run over the picture as it now stands.
    bool tracked = false;
    // One byte an 8 x 8 cell of the picture as it now stands, rows of cells top first: nonzero
    // where the filter changed at least one sample of the cell. cellColumns = ceil(width / 8).
    int cellColumns = 0;
    int cellRows = 0;
    std::vector<unsigned char> changed;
};

struct PictureFormat;
// Whether a reader of this format should keep its input file for the writer.
bool KeepsSourceFile(const PictureFormat* format);
