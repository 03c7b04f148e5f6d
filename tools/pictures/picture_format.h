// picture_format.h: what the host knows of each picture format, one record a format.
//
// Each codec file (png_codec.cpp, ...) defines its format's record; picture_formats.cpp lists
// them. Telling a file's format from its bytes, reading it, the extensions an output may have,
// the formats --help names and the writer of an output all come from that list, so a new format
// is its codec file and one line there.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "pictures/image.h"

struct ReadRequest;

// The quality a writer takes when none is asked for, for the formats that take one
// (FormatFacts::quality).
constexpr int kDefaultQuality = 90;

// How a writer is asked for one file.
struct WriteOptions {
    int quality = kDefaultQuality;  // 1 to 100, for the formats that take one
    // Whether the quality was asked for; when not, a JPEG written from a JPEG keeps the input's
    // coded blocks where it can (see pictures/jpeg/kept_blocks.h).
    bool qualityGiven = false;
    int variant = 0;  // the extension's variant (see FormatExtension)
    // How many threads the encoder may use for one picture; the bytes written do not depend on it.
    int threads = 1;
    // Told how far the encode is, 0 to 1, as it goes (rows or blocks coded); may be null.
    void (*progress)(void* context, double done) = nullptr;
    void* progressContext = nullptr;
    void ReportProgress(double done) const {
        if (progress != nullptr) progress(progressContext, done);
    }
};

// An extension an output of the format may have.
struct FormatExtension {
    const char* text;  // lower case, without the dot: "jpg"
    // The writer's own choice among the format's kinds (PNM: P6, P5, either or PAM); 0 for a
    // format of one kind.
    int variant;
    // Whether files of this extension keep alpha, as far as the format holds it (a .ppm does not,
    // a .pam does).
    bool keepsAlpha;
};

// What the format's files hold besides 8-bit colour, as this program reads and writes them.
struct FormatHolds {
    bool grey;
    bool alpha;
    bool wide;  // 16 bits a channel
    bool icc;
    bool exif;
    bool xmp;
    // More than one picture: an animation's frames (GIF, WebP) or a document's pages (TIFF). A
    // reader of such a format gives them all when the read asks for them (ReadRequest::frames),
    // and its writer writes them all.
    bool frames;
};

// What the rest of the program asks of a format, so that nothing outside its codec tests its name.
struct FormatFacts {
    // How many pictures a file of the format carries at most, for the bytes a file may hold
    // (MostFileBytes): 1 for a format of one picture (BMP, TGA, Netpbm), 2 for JPEG, whose
    // multi-picture files carry a second one beside it, 0 for one that may hold any number of
    // frames or pages.
    int picturesAFile;
    // The bytes a pixel its encoder takes beside the picture and the overlay, as measured over
    // whole runs (see PictureMemoryEstimate).
    int encoderBytes;
    bool quality;        // WriteOptions::quality changes what its writer makes
    bool losslessAtTop;  // at quality 100 its writer loses nothing
    // Its writer may keep the coded blocks of an input in the same format
    // (ReadRequest::keepBlocks), which the reader then holds for it (KeptSource).
    bool keepsBlocks;
    const char* mediaType;  // "image/png"; "" where none is registered that browsers know
};

struct PictureFormat {
    const char* name;                   // "PNG", as faults and --help name it
    const char* readsAs;                // how --help names what is read: "GIF (first frame)"
    const FormatExtension* extensions;  // the output's extensions, in the order messages give them
    std::size_t extensionCount;
    // Whether the file's first bytes are this format's.
    bool (*sniff)(const unsigned char* data, std::size_t size);
    // The stored size from the first bytes alone; false when they do not hold it. Null for a
    // format whose size lies where only its decoder finds it (HEIF's item properties, JPEG XL's
    // bit-packed header): the decoder's size check then refuses what the module cannot take.
    bool (*size)(const unsigned char* data, std::size_t size, int* width, int* height);
    // Fills image from the whole file, in the file's own channels and depth, as the request asks
    // (frames, blocks kept, threads); false with a fault that names the format and what is wrong
    // ("damaged PNG: ends early after row 211 of 400").
    bool (*decode)(const unsigned char* data, std::size_t size, const ReadRequest& request,
                   Image* image, std::string* fault);
    // Encodes image into an open file; false with a reason. Null for a format only read.
    bool (*encode)(const Image& image, const WriteOptions& options, FILE* file, std::string* error);
    FormatHolds holds;
    FormatFacts facts;
};

// Every format, in the order their signatures are tried.
struct PictureFormatList {
    const PictureFormat* const* first;
    std::size_t count;
    const PictureFormat* const* begin() const { return first; }
    const PictureFormat* const* end() const { return first + count; }
};
extern const PictureFormatList kPictureFormats;

// The format a file is in, from its first bytes; null for none this program reads.
const PictureFormat* SniffFormat(const unsigned char* data, std::size_t size);
