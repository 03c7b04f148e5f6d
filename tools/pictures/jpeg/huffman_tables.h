// huffman_tables.h: Huffman tables made for the kept-block output's own symbols.
//
// The output is coded in bands, each by a compressor of its own (band_splice.h), so no one
// compressor sees the whole picture's symbols to make its tables from in a second pass of coding.
// The symbols are counted here instead, band by band side by side, in the order the encoder codes
// them, and one pair of tables a component kind is made from the sums.
#pragma once

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <vector>

#include "pictures/jpeg/scan_layout.h"

// How often each symbol of each Huffman table is coded in a band.
struct SymbolCounts {
    long dc[NUM_HUFF_TBLS][256];
    long ac[NUM_HUFF_TBLS][256];
};

// Counts a band's symbols (the band's MCU rows of the layout, as CutIntoBands cut them).
void CountBandSymbols(const ScanLayout& layout, int band, SymbolCounts* counts);

// The tables made from the counts of every band; a table that no symbol uses is not made (its
// hasDc or hasAc false).
struct HuffmanTables {
    JHUFF_TBL dc[NUM_HUFF_TBLS], ac[NUM_HUFF_TBLS];
    bool hasDc[NUM_HUFF_TBLS] = {}, hasAc[NUM_HUFF_TBLS] = {};
};

void MakeHuffmanTables(const std::vector<SymbolCounts>& bands, HuffmanTables* tables);
