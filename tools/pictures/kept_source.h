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

// A JPEG decoder left open after the read with the file's coefficients in it, so that the writer
// need not decode the file's entropy-coded data a second time (pictures/jpeg/held_coefficients.h).
struct JpegCoefficients;

struct KeptSource {
    // The whole input file, for the formats whose writer can reuse it (FormatFacts::keepsBlocks)
    // when the read was asked to keep it (ReadRequest::keepBlocks); null otherwise. owner holds the
    // block the bytes live in.
    std::shared_ptr<const void> owner;
    const unsigned char* file = nullptr;
    std::size_t fileSize = 0;
    // A JPEG reader asked to keep the blocks (ReadRequest::keepBlocks) holds its decoder's
    // coefficients here, beside the pixels, for the writer.
    std::shared_ptr<JpegCoefficients> coefficients;
    // The orientation (1 to 8) by which the stored rows were turned upright; 1 when they were not.
    int turn = 1;
};

// What a filter run changed, marked by the run over a picture whose input is kept: one byte an
// 8 x 8 cell of the picture as it now stands, rows of cells top first, nonzero where the filter
// changed at least one sample of the cell. columns = ceil(width / 8). Empty when not tracked.
struct ChangedCells {
    static constexpr int kCell = 8;
    int columns = 0;
    int rows = 0;
    std::vector<unsigned char> cells;
    bool Tracked() const { return !cells.empty(); }
};
