// tiff_codec.h: what the TIFF files share. tiff_codec.cpp holds the format's record,
// tiff_memory.cpp libtiff's I/O over bytes in memory and its fault handlers, tiff_reader.cpp the
// reader (pages, tags), tiff_rows.cpp how a page's samples are read, and tiff_writer.cpp the
// writer.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_codec.h"

struct ReadRequest;

// Defined in tiff_codec.cpp; the faults name it.
extern const PictureFormat kTiffFormat;

// The file libtiff reads or writes, in memory: data to read, or out to write (the other null).
struct TiffMemory {
    const unsigned char* data;        // reading
    std::vector<unsigned char>* out;  // writing
    std::uint64_t size;
    std::uint64_t at;
};

// libtiff's first error or warning, in its words ("module: text"), and whether there was one.
struct TiffFaults {
    char first[300];
    bool any;
};

// libtiff opened over memory in mode ("rm" to read, "wl" to write little-endian), its faults
// recorded in faults rather than printed; null when it cannot start (faults says why).
TIFF* OpenTiff(TiffMemory* memory, const char* mode, TiffFaults* faults);

// What a page's tags say of how its samples are stored.
struct TiffLayout {
    std::uint32_t width, height;
    std::uint16_t bits, samples, photometric, planar, format, extraCount;
    std::uint16_t* extras;
};

// The page's samples into image, the way its layout asks (tiff_rows.cpp); false with fault set
// when they cannot be read.
bool ReadTiffPixels(TIFF* tif, const TiffLayout& l, Image* image, TiffFaults* faults,
                    std::string* fault);

// The format's size, decode and encode (see PictureFormat).
bool TiffSize(const unsigned char* data, std::size_t size, int* width, int* height);
bool DecodeTiff(const unsigned char* data, std::size_t size, const ReadRequest& request,
                Image* image, std::string* fault);
bool EncodeTiff(const Image& image, const WriteOptions& options, FILE* file, std::string* error);
