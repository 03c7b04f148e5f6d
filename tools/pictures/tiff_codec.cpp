// tiff_codec.cpp: TIFF through libtiff: the first page in (every page where the output holds
// them, each a picture of its own); 8 or 16 bits out, a page a picture, compressed with LZW
// and the horizontal predictor, with the ICC profile, XMP, resolution, description and
// orientation tags both ways.
//
// Grey and colour strips of 8 or 16 bits (with an alpha sample or not) are read as stored, row
// by row, keeping 16 bits; so are 32-bit samples, unsigned integers or floats, brought to 16
// bits (floats from 0 to 1, what lies outside clipped with a note). Every other kind (palettes,
// fewer bits, CMYK, YCbCr, tiles, premultiplied alpha) goes through libtiff's own RGBA reader at
// 8 bits. libtiff gives and takes the IPTC tag as bytes; writers that stored it in 32-bit units
// padded it with zeros, so what is read is cut back to its last whole record. libtiff's errors and
// warnings both make the file a fault, except its notes about private tags it does not know, which
// many good files carry; what libtiff says it cannot handle (64-bit samples, a compression it was
// built without) is named unsupported, not damaged. The image description is the picture's comment,
// as a JPEG's or PNG's is.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pictures/colour_transform.h"
#include "pictures/picture_codec.h"
#include "pictures/picture_depth.h"
#include "pictures/picture_read.h"

// Defined at the end of the file; its faults name it before.
extern const PictureFormat kTiffFormat;

namespace {

struct Memory {
    const unsigned char* data;        // reading
    std::vector<unsigned char>* out;  // writing
    std::uint64_t size;
    std::uint64_t at;
};

struct Faults {
    char first[300];
    bool any;
};

int Record(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* faults = static_cast<Faults*>(user);
    if (!faults->any) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        std::snprintf(faults->first, sizeof faults->first, "%s: %s", module ? module : "", text);
        faults->any = true;
    }
    return 1;  // handled: not passed on to the global handlers, which print
}

int RecordWarning(TIFF* tif, void* user, const char* module, const char* format, va_list args) {
    if (std::strstr(format, "Unknown field") != nullptr ||
        std::strstr(format, "unknown field") != nullptr) {
        return 1;
    }
    return Record(tif, user, module, format, args);
}

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* m = static_cast<Memory*>(handle);
    if (m->data == nullptr) {
        std::uint64_t n = m->at < m->size ? std::min<std::uint64_t>(size, m->size - m->at) : 0;
        std::memcpy(buffer, m->out->data() + m->at, n);
        m->at += n;
        return static_cast<tmsize_t>(n);
    }
    std::uint64_t n = m->at < m->size ? std::min<std::uint64_t>(size, m->size - m->at) : 0;
    std::memcpy(buffer, m->data + m->at, n);
    m->at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* m = static_cast<Memory*>(handle);
    if (m->out == nullptr) return 0;
    if (m->at + size > m->out->size()) m->out->resize(m->at + size);
    std::memcpy(m->out->data() + m->at, buffer, size);
    m->at += size;
    if (m->at > m->size) m->size = m->at;
    return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<Memory*>(handle);
    std::uint64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    m->at = base + offset;
    return m->at;
}

int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return static_cast<Memory*>(handle)->size;
}

int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}

void UnmapProc(thandle_t, void*, toff_t) {}

TIFF* Open(Memory* memory, const char* mode, Faults* faults) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, Record, faults);
    TIFFOpenOptionsSetWarningHandlerExtR(options, RecordWarning, faults);
    // No single block above 1 GiB, whatever a damaged directory promises.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(1) << 30);
    TIFF* tif = TIFFClientOpenExt("picture", mode, memory, ReadProc, WriteProc, SeekProc, CloseProc,
                                  SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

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

struct Layout {
    std::uint32_t width, height;
    std::uint16_t bits, samples, photometric, planar, format, extraCount;
    std::uint16_t* extras;
};

bool ReadsDirectly(TIFF* tif, const Layout& l) {
    if (TIFFIsTiled(tif) || l.planar != PLANARCONFIG_CONTIG) return false;
    if (l.format != SAMPLEFORMAT_UINT && !(l.format == SAMPLEFORMAT_IEEEFP && l.bits == 32)) {
        return false;
    }
    bool wide32 =
        l.bits == 32 && (l.format == SAMPLEFORMAT_UINT || l.format == SAMPLEFORMAT_IEEEFP);
    if (l.bits != 8 && l.bits != 16 && !wide32) return false;
    bool grey = l.photometric == PHOTOMETRIC_MINISBLACK && (l.samples == 1 || l.samples == 2);
    bool colour = l.photometric == PHOTOMETRIC_RGB && (l.samples == 3 || l.samples == 4);
    if (!grey && !colour) return false;
    bool hasExtra = l.samples == 2 || l.samples == 4;
    if (hasExtra && (l.extraCount != 1 || l.extras[0] == EXTRASAMPLE_ASSOCALPHA)) return false;
    return true;
}

// Whether libtiff's first fault is one of a feature it was built without or does not handle.
bool IsUnsupported(const Faults& faults) {
    return faults.any && (std::strstr(faults.first, "not configured") != nullptr ||
                          std::strstr(faults.first, "Sorry") != nullptr ||
                          std::strstr(faults.first, "not supported") != nullptr);
}

// A strip that stops short is the file ending early; any other fault is libtiff's word for it.
std::string RowFault(std::uint32_t row, std::uint32_t height, const Faults& faults) {
    std::string message = faults.any ? faults.first : "a row cannot be read";
    bool short_ = message.find("Read error") != std::string::npos ||
                  message.find("end of file") != std::string::npos ||
                  message.find("short") != std::string::npos;
    if (short_) return EndsEarly(int(row), int(height)) + " (" + message + ")";
    return message;
}

// A 32-bit sample at 16 bits: an unsigned integer scaled with rounding, a float from 0 to 1
// (outside it, and not a number, clipped; clipped counts them).
std::uint16_t From32(const unsigned char* at, bool isFloat, std::size_t* clipped) {
    if (isFloat) {
        float f;
        std::memcpy(&f, at, 4);
        if (!(f >= 0.0f && f <= 1.0f)) {
            ++*clipped;
            return f > 1.0f ? 65535 : 0;
        }
        return static_cast<std::uint16_t>(f * 65535.0f + 0.5f);
    }
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return static_cast<std::uint16_t>((std::uint64_t(v) * 65535u + 2147483647u) / 4294967295u);
}

bool ReadRows(TIFF* tif, const Layout& l, Image* image, Faults* faults, std::string* fault) {
    bool wide = l.bits >= 16;
    std::size_t sampleBytes = l.bits / 8u;
    std::size_t clipped = 0;
    if (!StartPicture(image, int(l.width), int(l.height), l.samples, wide, fault)) return false;
    tmsize_t lineSize = TIFFScanlineSize(tif);
    std::size_t samples = std::size_t(l.width) * l.samples;
    if (lineSize < tmsize_t(samples * sampleBytes)) {
        *fault = Damaged(kTiffFormat, "a row size that does not fit");
        return false;
    }
    std::vector<unsigned char> line(static_cast<std::size_t>(lineSize));
    for (std::uint32_t y = 0; y < l.height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0 || faults->any) {
            *fault = Damaged(kTiffFormat, RowFault(y, l.height, *faults));
            return false;
        }
        if (l.bits == 32) {
            std::uint16_t* out = &image->wide[y * samples];
            bool isFloat = l.format == SAMPLEFORMAT_IEEEFP;
            for (std::size_t i = 0; i < samples; ++i) {
                out[i] = From32(&line[4 * i], isFloat, &clipped);
                image->pixels[y * samples + i] = To8(out[i]);
            }
        } else if (wide) {
            std::uint16_t* out = &image->wide[y * samples];
            std::memcpy(out, line.data(), samples * 2);
            for (std::size_t i = 0; i < samples; ++i)
                image->pixels[y * samples + i] = To8(out[i]);
        } else {
            std::memcpy(&image->pixels[y * samples], line.data(), samples);
        }
    }
    if (clipped > 0) {
        image->metadata.notes.push_back(
            std::to_string(clipped) + " of its float samples lie outside 0 to 1 and were clipped");
    }
    return true;
}

// 8 or 16-bit CMYK strips with a CMYK profile, through it into sRGB at their depth
// (colour_transform.h); 16-bit ones without, which libtiff's RGBA reader does not take, by the
// plain formula. false with fault empty when an 8-bit file's profile gives no transform, for the
// RGBA reader to take by the same formula.
bool ReadCmykRows(TIFF* tif, const Layout& l, Image* image, Faults* faults, std::string* fault) {
    std::uint32_t count = 0;
    void* data = nullptr;
    std::vector<unsigned char> icc;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &count, &data) && count > 0) {
        icc.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + count);
    }
    bool wide = l.bits == 16;
    CmykTransform* transform = MakeCmykToSrgb(icc, false, wide);
    if (transform == nullptr && !wide) return false;
    bool done = StartPicture(image, int(l.width), int(l.height), 3, wide, fault);
    tmsize_t lineSize = TIFFScanlineSize(tif);
    if (done && lineSize < tmsize_t(std::size_t(l.width) * 4 * (wide ? 2 : 1))) {
        *fault = Damaged(kTiffFormat, "a row size that does not fit");
        done = false;
    }
    std::vector<unsigned char> line(done ? static_cast<std::size_t>(lineSize) : 0);
    for (std::uint32_t y = 0; done && y < l.height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0 || faults->any) {
            *fault = Damaged(kTiffFormat, RowFault(y, l.height, *faults));
            done = false;
            break;
        }
        std::size_t at = std::size_t(y) * l.width * 3;
        if (wide && transform == nullptr) {
            const std::uint16_t* in = reinterpret_cast<const std::uint16_t*>(line.data());
            for (std::uint32_t x = 0; x < l.width; ++x, in += 4) {
                for (int c = 0; c < 3; ++c) {
                    std::uint32_t v = (65535u - in[c]) * std::uint32_t(65535u - in[3]);
                    image->wide[at + 3 * x + c] = static_cast<std::uint16_t>((v + 32767u) / 65535u);
                }
            }
            for (std::size_t i = at; i < at + std::size_t(l.width) * 3; ++i)
                image->pixels[i] = To8(image->wide[i]);
        } else if (wide) {
            CmykToSrgb(transform, line.data(), &image->wide[at], int(l.width));
            for (std::size_t i = at; i < at + std::size_t(l.width) * 3; ++i)
                image->pixels[i] = To8(image->wide[i]);
        } else {
            CmykToSrgb(transform, line.data(), &image->pixels[at], int(l.width));
        }
    }
    FreeCmykTransform(transform);
    return done;
}

bool IsPlainCmyk(TIFF* tif, const Layout& l) {
    std::uint16_t inks = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
    return l.photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK && l.samples == 4 &&
           (l.bits == 8 || l.bits == 16) && l.planar == PLANARCONFIG_CONTIG &&
           l.format == SAMPLEFORMAT_UINT && !TIFFIsTiled(tif);
}

// Everything else, through libtiff's RGBA reader, in the stored order (asking for the file's own
// orientation turns nothing). Grey without alpha stays one channel.
bool ReadRgba(TIFF* tif, const Layout& l, Image* image, Faults* faults, std::string* fault) {
    bool alpha = l.extraCount > 0;
    bool grey =
        (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE) &&
        !alpha;
    char why[1024] = "";
    if (l.bits > 32) {
        *fault = Unsupported(
            kTiffFormat, std::to_string(l.bits) + "-bit samples (up to 32 bits a sample are read)");
        return false;
    }
    if (!TIFFRGBAImageOK(tif, why)) {
        // Its "Sorry, can not handle" is a kind of picture it does not read; the rest, tags
        // missing or at odds, a damaged directory.
        *fault = std::strncmp(why, "Sorry", 5) == 0 ? Unsupported(kTiffFormat, why)
                                                    : Damaged(kTiffFormat, why);
        return false;
    }
    int channels = grey ? 1 : alpha ? 4 : 3;
    if (!StartPicture(image, int(l.width), int(l.height), channels, false, fault)) return false;
    std::vector<std::uint32_t> raster(std::size_t(l.width) * l.height);
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFReadRGBAImageOriented(tif, l.width, l.height, raster.data(), orientation, 1) ||
        faults->any) {
        *fault = Damaged(kTiffFormat, RowFault(0, l.height, *faults));
        return false;
    }
    for (std::size_t i = 0; i < raster.size(); ++i) {
        std::uint32_t p = raster[i];
        unsigned char* out = &image->pixels[i * channels];
        out[0] = static_cast<unsigned char>(TIFFGetR(p));
        if (channels >= 3) {
            out[1] = static_cast<unsigned char>(TIFFGetG(p));
            out[2] = static_cast<unsigned char>(TIFFGetB(p));
        }
        if (channels == 4) out[3] = static_cast<unsigned char>(TIFFGetA(p));
    }
    return true;
}

bool ReadLayout(TIFF* tif, Layout* l) {
    *l = Layout{};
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

bool TiffSize(const unsigned char* data, std::size_t size, int* width, int* height) {
    Memory memory = {data, nullptr, size, 0};
    Faults faults = {};
    TIFF* tif = Open(&memory, "rm", &faults);
    if (tif == nullptr) return false;
    Layout layout;
    bool known = ReadLayout(tif, &layout) && !faults.any;
    TIFFClose(tif);
    if (!known) return false;
    *width = int(layout.width);
    *height = int(layout.height);
    return true;
}

// The directory libtiff is at, as a picture of its own.
bool DecodePage(TIFF* tif, Image* image, Faults* faults, std::string* fault) {
    Layout layout;
    bool done = false;
    if (!ReadLayout(tif, &layout) || faults->any) {
        *fault = Damaged(kTiffFormat, faults->any ? faults->first : "no picture size");
    } else if (ReadsDirectly(tif, layout)) {
        done = ReadRows(tif, layout, image, faults, fault);
    } else if (IsPlainCmyk(tif, layout) &&
               (ReadCmykRows(tif, layout, image, faults, fault) || !fault->empty())) {
        done = fault->empty();
    } else {
        done = ReadRgba(tif, layout, image, faults, fault);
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

bool DecodeTiff(const unsigned char* data, std::size_t size, const ReadRequest& request,
                Image* image, std::string* fault) {
    Memory memory = {data, nullptr, size, 0};
    Faults faults = {};
    TIFF* tif = Open(&memory, "rm", &faults);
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
        Faults kept = faults;
        int pages = TIFFNumberOfDirectories(tif);
        faults = kept;
        if (pages > 1) image->metadata.notes.push_back(FirstOnlyNote(pages, "pages"));
    }
    TIFFClose(tif);
    return done;
}

// One picture as the directory being written, which it ends; a page of several says so. The
// first page's rows move the progress bar (progress null for the others).
bool WritePage(TIFF* tif, const Image& image, int page, int pages, const WriteOptions* progress) {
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
    const Metadata& meta = image.metadata;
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
    return done && TIFFWriteDirectory(tif) != 0;
}

bool EncodeTiff(const Image& image, const WriteOptions& options, FILE* file, std::string* error) {
    std::vector<unsigned char> bytes;
    Memory memory = {nullptr, &bytes, 0, 0};
    Faults faults = {};
    // Little-endian whatever the machine, so both builds write the same bytes.
    TIFF* tif = Open(&memory, "wl", &faults);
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

bool SniffTiff(const unsigned char* data, std::size_t size) {
    return StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) ||
           StartsWith(data, size, "II+\0", 4) || StartsWith(data, size, "MM\0+", 4);
}

constexpr FormatExtension kExtensions[] = {{"tif", 0, true}, {"tiff", 0, true}};

}  // namespace

const PictureFormat kTiffFormat = {
    "TIFF",
    "TIFF",
    kExtensions,
    sizeof kExtensions / sizeof kExtensions[0],
    SniffTiff,
    TiffSize,
    DecodeTiff,
    EncodeTiff,
    /* grey, alpha, wide, icc, exif, xmp, frames */ {true, true, true, true, false, true, true},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {0, 8, false, false, false, "image/tiff"},
};
