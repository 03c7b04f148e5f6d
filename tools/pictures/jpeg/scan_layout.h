// scan_layout.h: how the kept-block output's one interleaved scan is laid out: its MCUs, each
// component's blocks in them, every block row of the coefficient arrays, and the cut into bands.
//
// The tiles coded again (kept_blocks.cpp), the symbol counts (huffman_tables.h) and the bands
// (band_splice.h) all walk the picture's blocks by this one record. The block rows are taken from
// libjpeg once, up front: its own access to the arrays is not for several threads at once.
#pragma once

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <vector>

struct ScanLayout {
    int components = 0;
    int unitW = 0, unitH = 0;  // an MCU's pixels
    int mcusPerRow = 0, mcuRows = 0;
    int bandRows = 0;  // MCU rows a band (CutIntoBands, band_splice.h); the last may have fewer
    int bands = 0;
    int h[MAX_COMPONENTS] = {}, v[MAX_COMPONENTS] = {};  // blocks of each component in an MCU
    int widthInBlocks[MAX_COMPONENTS] = {}, heightInBlocks[MAX_COMPONENTS] = {};
    int table[MAX_COMPONENTS] = {};  // each component's Huffman tables, DC and AC alike
    std::vector<JBLOCKROW> rows[MAX_COMPONENTS];  // every block row of each component
};
