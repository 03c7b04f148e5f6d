// band_splice.h: the kept-block output coded in bands of whole MCU rows side by side, and the
// bands spliced into one file.
//
// Each band is one restart interval, coded by a compressor of its own from the band's blocks with
// the input's parameters and the tables made for the whole output (huffman_tables.h), so that the
// bands can be coded side by side; the band height comes from the picture alone, never from the
// number of threads, so the file is the same bytes however many there are. The file is the first
// band's headers, with the whole picture's height in the frame header, each band's entropy-coded
// data with the restart markers between them in turn, and the end marker.
#pragma once

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <string>
#include <vector>

#include "pictures/jpeg/huffman_tables.h"
#include "pictures/jpeg/scan_layout.h"
#include "pictures/picture_metadata.h"

// Sets the layout's band height and count from its MCU rows.
void CutIntoBands(ScanLayout* layout);

// A band's file, coded in memory, and where its entropy-coded data lies in it.
struct BandOutput {
    unsigned char* bytes = nullptr;  // from libjpeg's memory destination: the caller frees it
    unsigned long size = 0;
    std::size_t frameAt = 0;  // the frame header's marker
    std::size_t dataStart = 0, dataEnd = 0;
    char message[JMSG_LENGTH_MAX] = {};  // why the band failed
};

// What every band is coded from, read by all the bands' threads at once; each band writes only
// its own output.
struct BandSplice {
    j_decompress_ptr source;  // the input, for its parameters
    const ScanLayout* layout;
    const HuffmanTables* tables;
    const Metadata* metadata;         // written with the first band
    int height;                       // the picture's
    std::vector<BandOutput> outputs;  // one a band
};

// Codes band number band into its output; false with the reason in the output's message.
bool CodeBand(BandSplice* splice, int band);

// Writes the coded bands to the file as one JPEG; false with the reason in *error.
bool WriteBands(const BandSplice& splice, FILE* file, std::string* error);
