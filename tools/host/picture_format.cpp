// picture_format.cpp: telling the formats apart by their first bytes, and the pieces every reader
// and writer shares (the size refusal, the wording of faults, whole writes).
#include <cerrno>
#include <cstring>
#include <new>

#include "hostkit/file_paths.h"
#include "image_run.h"
#include "picture_codec.h"

namespace {

// Recognises a picture's format from its leading bytes, and gives readers and writers their common
// checks, fault texts and write call. SniffFormat tests signatures first and falls back on
// LooksLikeTga's header check. StartPicture belongs before a reader fills in samples: it refuses
// unusable sizes, then sets the image's fields and buffers. Failures come back as false with the
// reason in the caller's string, and no state is kept between calls.
bool StartsWith(const unsigned char* data, std::size_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// TGA has no signature: its header is taken as one when every field that has a fixed set of
// values holds one of them, as other readers decide.
bool LooksLikeTga(const unsigned char* d, std::size_t size) {
    // The checks below index up to d[17], so 18 bytes must be there first.
    if (size < 18) return false;
    int mapType = d[1], type = d[2], depth = d[16];
    if (mapType > 1) return false;
    bool mapped = type == 1 || type == 9;
    bool colour = type == 2 || type == 10;
    bool grey = type == 3 || type == 11;
    if (!mapped && !colour && !grey) return false;
    // Types 1 and 9 need map type 1 and the others need 0, so a type 2 header with map type 1 is
    // refused.
    if (mapped != (mapType == 1)) return false;
    if (mapped) {
        int entryBits = d[7];
        if (depth != 8 && depth != 16) return false;
        if (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32) return false;
    } else if (colour) {
        if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
    } else if (depth != 8 && depth != 16) {
        return false;
    }
    // Both sizes are little-endian: bytes 0x80 0x02 give 0x0280, which is 640.
    int width = d[12] | d[13] << 8, height = d[14] | d[15] << 8;
    return width > 0 && height > 0 && (d[17] & 0xC0) == 0;
}

}  // namespace

PictureFormat SniffFormat(const unsigned char* data, std::size_t size) {
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return PictureFormat::kPng;
    // A JPEG may have fill bytes before its start marker, which some writers leave.
    std::size_t fill = 0;
    while (fill < size && data[fill] == 0xFF)
        ++fill;
    // The last 0xFF counted is the marker's own, so a plain FF D8 FF stops with fill at 1 and FF
    // FF D8 FF at 2. Testing fill + 1 against size keeps both reads inside the data.
    if (fill >= 1 && fill + 1 < size && data[fill] == 0xD8 && data[fill + 1] == 0xFF) {
        return PictureFormat::kJpeg;
    }
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) {
        return PictureFormat::kGif;
    }
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) ||
        StartsWith(data, size, "II+\0", 4) || StartsWith(data, size, "MM\0+", 4)) {
        return PictureFormat::kTiff;
    }
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
        return PictureFormat::kWebp;
    }
    if (StartsWith(data, size, "BM", 2)) return PictureFormat::kBmp;
    if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7') return PictureFormat::kPnm;
    // This rests on plausible field values alone, so it waits until the signatures above have
    // failed.
    if (LooksLikeTga(data, size)) return PictureFormat::kTga;
    return PictureFormat::kUnknown;
}

const char* FormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::kPng:
            return "PNG";
        case PictureFormat::kJpeg:
            return "JPEG";
        case PictureFormat::kGif:
            return "GIF";
        case PictureFormat::kTiff:
            return "TIFF";
        case PictureFormat::kWebp:
            return "WebP";
        case PictureFormat::kBmp:
            return "BMP";
        case PictureFormat::kTga:
            return "TGA";
        case PictureFormat::kPnm:
            return "PNM";
        case PictureFormat::kUnknown:
            break;
    }
    return "unknown";
}

std::string TooLargeFault(int width, int height) {
    return "too large for the filter (" + std::to_string(width) + " x " + std::to_string(height) +
           " pixels)";
}

bool StartPicture(Image* image, int width, int height, int channels, bool wide,
                  std::string* fault) {
    if (width <= 0 || height <= 0) {
        *fault =
            "it has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    // The picture may yet be turned upright, so it must fit the module either way up.
    if (!FitsModule(width, height) && !FitsModule(height, width)) {
        *fault = TooLargeFault(width, height);
        return false;
    }
    image->width = width;
    image->height = height;
    image->channels = channels;
    // Each factor is widened before multiplying: 30000 x 30000 x 4 is 3,600,000,000, more than a
    // 32-bit int holds.
    std::size_t count = std::size_t(width) * std::size_t(height) * std::size_t(channels);
    // If either resize fails, the whole image is reset, metadata and framesWanted included, so no
    // half-sized picture is left.
    try {
        image->pixels.resize(count);
        if (wide) image->wide.resize(count);
    } catch (const std::bad_alloc&) {
        *image = Image();
        *fault = "memory short for " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels";
        return false;
    }
    return true;
}

std::string Damaged(PictureFormat format, const std::string& detail) {
    return std::string("damaged ") + FormatName(format) + ": " + detail;
}

std::string EndsEarly(int rowsDone, int height) {
    return "ends early after row " + std::to_string(rowsDone) + " of " + std::to_string(height);
}

bool WriteAll(FILE* file, const void* bytes, std::size_t size, std::string* error) {
    // An empty write succeeds without touching bytes or file. True means the stream took the
    // bytes; they may still sit in its buffer, so a later flush can fail.
    if (size == 0 || std::fwrite(bytes, 1, size, file) == size) return true;
    *error = "cannot write: " + ErrorText(errno);
    return false;
}
