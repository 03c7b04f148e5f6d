// tiff_writer.cpp: TIFF out through libtiff: 8 or 16 bits, a page a picture (an animation's
// frames or a document's pages each a page of their own), compressed with LZW and the horizontal
// predictor, with the ICC profile, XMP, IPTC, resolution, description and orientation tags;
// little-endian whatever the machine.
#include <cstring>
#include <vector>

#include "pictures/picture_depth.h"
#include "pictures/tiff/tiff_codec.h"

namespace {

// The tags of how the picture's samples are laid out and compressed; a page of several says so.
void SetLayoutTags(TIFF* tif, const Image& image, int page, int pages) {
    if (pages > 1) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, std::uint16_t(page), std::uint16_t(pages));
    }
    bool wide = !image.wide.empty();
    bool colour = image.channels >= 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, wide ? 16 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, image.channels);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (image.channels == 2 || image.channels == 4) {
        std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
}

// The tags of the picture's metadata: orientation, profile, XMP, IPTC, resolution and the first
// description or comment.
void SetMetadataTags(TIFF* tif, const Metadata& meta) {
    if (meta.orientation >= 1 && meta.orientation <= 8) {
        TIFFSetField(tif, TIFFTAG_ORIENTATION, std::uint16_t(meta.orientation));
    }
    if (!meta.icc.empty()) {
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, std::uint32_t(meta.icc.size()), meta.icc.data());
    }
    if (!meta.xmp.empty()) {
        TIFFSetField(tif, TIFFTAG_XMLPACKET, std::uint32_t(meta.xmp.size()), meta.xmp.data());
    }
    if (!meta.iptc.empty()) {
        TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, std::uint32_t(meta.iptc.size()), meta.iptc.data());
    }
    if (meta.dpiX > 0 && meta.dpiY > 0) {
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(meta.dpiX));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(meta.dpiY));
    }
    for (const PictureText& text : meta.texts) {
        if (text.key == "Description" || text.key == "Comment") {
            TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, text.value.c_str());
            break;
        }
    }
}

// The rows, moving the progress bar when progress is given; false when libtiff fails one.
bool WriteRows(TIFF* tif, const Image& image, const WriteOptions* progress) {
    bool wide = !image.wide.empty();
    std::size_t samples = std::size_t(image.width) * image.channels;
    std::vector<std::uint16_t> wideRow(wide ? samples : 0);
    std::vector<unsigned char> row(samples);  // libtiff's predictor works in the row it is given
    bool done = true;
    for (int y = 0; y < image.height && done; ++y) {
        void* line = nullptr;
        if (wide) {
            for (std::size_t i = 0; i < samples; ++i)
                wideRow[i] = Wide16(image, y * samples + i);
            line = wideRow.data();
        } else {
            std::memcpy(row.data(), &image.pixels[y * samples], samples);
            line = row.data();
        }
        done = TIFFWriteScanline(tif, line, std::uint32_t(y), 0) >= 0;
        if (progress != nullptr && y % 64 == 63) {
            progress->ReportProgress(double(y + 1) / image.height);
        }
    }
    return done;
}

// One picture as the directory being written, which it ends. The first page's rows move the
// progress bar (progress null for the others).
bool WritePage(TIFF* tif, const Image& image, int page, int pages, const WriteOptions* progress) {
    SetLayoutTags(tif, image, page, pages);
    SetMetadataTags(tif, image.metadata);
    return WriteRows(tif, image, progress) && TIFFWriteDirectory(tif) != 0;
}

}  // namespace

bool EncodeTiff(const Image& image, const WriteOptions& options, FILE* file, std::string* error) {
    std::vector<unsigned char> bytes;
    TiffMemory memory = {nullptr, &bytes, 0, 0};
    TiffFaults faults = {};
    // Little-endian whatever the machine, so both builds write the same bytes.
    TIFF* tif = OpenTiff(&memory, "wl", &faults);
    if (tif == nullptr) {
        *error = std::string("the TIFF encoder failed: ") + faults.first;
        return false;
    }
    int pages = int(image.frames.size()) + 1;
    bool done = WritePage(tif, image, 0, pages, &options);
    for (int i = 1; done && i < pages; ++i)
        done = WritePage(tif, image.frames[std::size_t(i) - 1], i, pages, nullptr);
    TIFFClose(tif);
    if (!done || faults.any) {
        *error = std::string("the TIFF encoder failed: ") + faults.first;
        return false;
    }
    return WriteAll(file, bytes.data(), bytes.size(), error);
}
