// tiff_reader.cpp: TIFF in through libtiff: the first page (every page where the output holds
// them, each a picture of its own), its samples as tiff_rows.cpp reads them, with the ICC
// profile, IPTC, XMP, resolution, description and orientation tags.
//
// libtiff gives and takes the IPTC tag as bytes; writers that stored it in 32-bit units padded
// it with zeros, so what is read is cut back to its last whole record. What libtiff says it
// cannot handle (64-bit samples, a compression it was built without) is named unsupported, not
// damaged. The image description is the picture's comment, as a JPEG's or PNG's is.
#include <cstring>
#include <vector>

#include "pictures/picture_read.h"
#include "pictures/tiff/tiff_codec.h"

namespace {

// The length of the IPTC records at the start of bytes, each 0x1C, record, dataset, a 16-bit
// length and the data (a length with its top bit set gives the size of a longer length).
std::size_t IptcLength(const unsigned char* bytes, std::size_t size) {
    std::size_t at = 0;
    while (size - at >= 5 && bytes[at] == 0x1C) {
        std::size_t length = std::size_t(bytes[at + 3]) << 8 | bytes[at + 4];
        std::size_t header = 5;
        if (length & 0x8000) {
            std::size_t digits = length & 0x7FFF;
            if (digits > 4 || size - at - 5 < digits) break;
            length = 0;
            for (std::size_t i = 0; i < digits; ++i)
                length = length << 8 | bytes[at + 5 + i];
            header += digits;
        }
        if (length > size - at - header) break;
        at += header + length;
    }
    return at;
}

void TakeMetadata(TIFF* tif, Metadata* meta) {
    std::uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(tif, TIFFTAG_RICHTIFFIPTC, &count, &data) && count > 0 && count < (1u << 28)) {
        auto* bytes = static_cast<unsigned char*>(data);
        meta->iptc.assign(bytes, bytes + IptcLength(bytes, count));
    }
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &count, &data) && count > 0) {
        meta->icc.assign(static_cast<unsigned char*>(data),
                         static_cast<unsigned char*>(data) + count);
    }
    if (TIFFGetField(tif, TIFFTAG_XMLPACKET, &count, &data) && count > 0) {
        meta->xmp.assign(static_cast<char*>(data), count);
    }
    float x = 0, y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) &&
        x > 0 && y > 0 && (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
        double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        meta->dpiX = x * scale;
        meta->dpiY = y * scale;
    }
    char* description = nullptr;
    if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description) && description != nullptr) {
        meta->texts.push_back({"Comment", description});
    }
    std::uint16_t orientation = 0;
    if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation) && orientation >= 1 &&
        orientation <= 8) {
        meta->orientation = orientation;
    }
}

// Whether libtiff's first fault is one of a feature it was built without or does not handle.
bool IsUnsupported(const TiffFaults& faults) {
    return faults.any && (std::strstr(faults.first, "not configured") != nullptr ||
                          std::strstr(faults.first, "Sorry") != nullptr ||
                          std::strstr(faults.first, "not supported") != nullptr);
}

bool ReadLayout(TIFF* tif, TiffLayout* l) {
    *l = TiffLayout{};
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l->width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l->height)) {
        return false;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l->bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l->samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l->planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l->format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l->extraCount, &l->extras);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l->photometric)) l->photometric = 0xFFFF;
    return l->width <= 0x7FFFFFFF && l->height <= 0x7FFFFFFF;
}

// The directory libtiff is at, as a picture of its own.
bool DecodePage(TIFF* tif, Image* image, TiffFaults* faults, std::string* fault) {
    TiffLayout layout;
    bool done = false;
    if (!ReadLayout(tif, &layout) || faults->any) {
        *fault = Damaged(kTiffFormat, faults->any ? faults->first : "no picture size");
    } else {
        done = ReadTiffPixels(tif, layout, image, faults, fault);
    }
    if (done) TakeMetadata(tif, &image->metadata);
    // CMYK comes out as sRGB, which its profile does not describe.
    if (done && layout.photometric == PHOTOMETRIC_SEPARATED) image->metadata.icc.clear();
    if (done && faults->any) {
        *fault = Damaged(kTiffFormat, faults->first);
        done = false;
    }
    if (!done && IsUnsupported(*faults)) *fault = Unsupported(kTiffFormat, faults->first);
    return done;
}

}  // namespace

bool TiffSize(const unsigned char* data, std::size_t size, int* width, int* height) {
    TiffMemory memory = {data, nullptr, size, 0};
    TiffFaults faults = {};
    TIFF* tif = OpenTiff(&memory, "rm", &faults);
    if (tif == nullptr) return false;
    TiffLayout layout;
    bool known = ReadLayout(tif, &layout) && !faults.any;
    TIFFClose(tif);
    if (!known) return false;
    *width = int(layout.width);
    *height = int(layout.height);
    return true;
}

bool DecodeTiff(const unsigned char* data, std::size_t size, const ReadRequest& request,
                Image* image, std::string* fault) {
    TiffMemory memory = {data, nullptr, size, 0};
    TiffFaults faults = {};
    TIFF* tif = OpenTiff(&memory, "rm", &faults);
    if (tif == nullptr) {
        *fault = Damaged(kTiffFormat, faults.any ? faults.first : "no directory");
        return false;
    }
    bool done = DecodePage(tif, image, &faults, fault);
    if (done && request.frames) {
        // Every page, each as a picture of its own; a damaged one fails the file.
        std::size_t bytes = image->pixels.size() + image->wide.size() * 2;
        int dropped = 0;
        while (done && TIFFReadDirectory(tif)) {
            Image page;
            done = DecodePage(tif, &page, &faults, fault);
            if (!done) break;
            bytes += page.pixels.size() + page.wide.size() * 2;
            if (bytes > kFramesMostBytes) {
                ++dropped;
                continue;
            }
            image->metadata.notes.insert(image->metadata.notes.end(), page.metadata.notes.begin(),
                                         page.metadata.notes.end());
            page.metadata.notes.clear();
            image->frames.push_back(std::move(page));
        }
        if (done && faults.any) {
            *fault = Damaged(kTiffFormat, faults.first);
            done = false;
        }
        if (done && dropped > 0) image->metadata.notes.push_back(LeftOutNote(dropped, "pages"));
    } else if (done) {
        // Walking the directories may find fault with those after the first, which are not used.
        TiffFaults kept = faults;
        int pages = TIFFNumberOfDirectories(tif);
        faults = kept;
        if (pages > 1) image->metadata.notes.push_back(FirstOnlyNote(pages, "pages"));
    }
    TIFFClose(tif);
    return done;
}
