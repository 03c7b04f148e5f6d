// picture_formats.cpp: the list of the formats this program reads and writes. A new format is
// its codec file and its name here, twice.
//
// The order is the order in which signatures are tried. TGA has no signature, only a header
// whose second byte (the colour-map type) is 0 or 1; every other format's signature has a larger
// second byte, so no file is taken for two formats and the list can keep the order --help and the
// extension messages give.
#include "pictures/picture_format.h"

// Each defined in its codec file. HEIF, AVIF and JPEG XL are there where the build has their
// libraries (cmake/photo_libraries.cmake).
extern const PictureFormat kPngFormat, kJpegFormat, kGifFormat, kTiffFormat, kWebpFormat,
    kBmpFormat, kTgaFormat, kPnmFormat, kHeifFormat, kAvifFormat, kJxlFormat;

namespace {

const PictureFormat* const kList[] = {
    &kPngFormat,  &kJpegFormat, &kGifFormat, &kTiffFormat, &kWebpFormat,
#if BUTTON_HAVE_HEIF
    &kHeifFormat, &kAvifFormat,
#endif
#if BUTTON_HAVE_JXL
    &kJxlFormat,
#endif
    &kBmpFormat,  &kTgaFormat,  &kPnmFormat,
};

}  // namespace

const PictureFormatList kPictureFormats = {kList, sizeof kList / sizeof kList[0]};

const PictureFormat* SniffFormat(const unsigned char* data, std::size_t size) {
    for (const PictureFormat* format : kPictureFormats)
        if (format->sniff(data, size)) return format;
    return nullptr;
}
