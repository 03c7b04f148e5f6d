// picture_read.h: reading one picture file, as its caller asks.
//
// The caller opens the file (or hands over standard input) and says what the read is for; the
// read finds the format and the size from the first bytes (once), refuses from them alone what
// the limits do not allow (picture_limits.h), reads the rest whole into memory, no more than its
// picture can need, and hands it to its format's reader. Every reader works on the bytes in
// memory, so a file that ends early is seen as ending there, never as a failed read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "pictures/image.h"

struct PictureFormat;

// Where a read comes from.
struct PictureInput {
    FILE* file = nullptr;  // open for reading bytes; the caller closes it
    std::string name;      // how messages name it: "photo.jpg", "standard input"
    // A stream (standard input, a pipe): its length is not known before it is read, and its
    // faults are a stream's ("it is closed" for a descriptor that was closed).
    bool stream = false;
};

// What the read is for. Nothing in the picture steers the read: the reader fills it afresh.
struct ReadRequest {
    // Every frame or page of a file of several (Image::frames), for an output that holds them.
    bool frames = false;
    // The writer may keep the input's coded blocks (a JPEG written from a JPEG with no quality
    // asked for): a reader whose format keeps them holds its file and coefficients (KeptSource).
    bool keepBlocks = false;
    // The picture will be stood upright by its orientation after the read; a turned picture's
    // blocks cannot be kept.
    bool turnUpright = true;
    int threads = 1;  // for one picture's decode
    // The format the picture is to be written in, for the memory estimate (null: the most any
    // encoder takes).
    const PictureFormat* output = nullptr;
};

// Reads the picture. false with a message naming the input and the fault when it cannot be read,
// is no picture this program reads, is refused by the limits, or is damaged: a file that ends
// early, fails a checksum its format defines, or lies about its size is refused, never patched up.
bool ReadImage(const PictureInput& input, const ReadRequest& request, Image* image,
               std::string* error);

// The picture's stored size from the file's first bytes alone, without decoding it. false when
// they cannot be read or do not hold it (ReadImage then decides). *format (when given) is the
// format found. The file is read from where it stands and left there.
bool ReadImageSize(FILE* file, int* width, int* height, const PictureFormat** format = nullptr);
