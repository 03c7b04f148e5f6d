// tiff_rows.cpp: a TIFF page's samples, read the way its layout asks.
//
// Grey and colour strips of 8 or 16 bits (with an alpha sample or not) are read as stored, row
// by row, keeping 16 bits; so are 32-bit samples, unsigned integers or floats, brought to 16
// bits (floats from 0 to 1, what lies outside clipped with a note). CMYK strips of 8 or 16 bits
// go through their profile into sRGB. Every other kind (palettes, fewer bits, CMYK without a
// usable profile, YCbCr, tiles, premultiplied alpha) goes through libtiff's own RGBA reader at 8
// bits.
#include <cstring>
#include <vector>

#include "pictures/colour_transform.h"
#include "pictures/picture_depth.h"
#include "pictures/tiff/tiff_codec.h"

namespace {

bool ReadsDirectly(TIFF* tif, const TiffLayout& l) {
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

// A strip that stops short is the file ending early; any other fault is libtiff's word for it.
std::string RowFault(std::uint32_t row, std::uint32_t height, const TiffFaults& faults) {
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

bool ReadRows(TIFF* tif, const TiffLayout& l, Image* image, TiffFaults* faults,
              std::string* fault) {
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
bool ReadCmykRows(TIFF* tif, const TiffLayout& l, Image* image, TiffFaults* faults,
                  std::string* fault) {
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

bool IsPlainCmyk(TIFF* tif, const TiffLayout& l) {
    std::uint16_t inks = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
    return l.photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK && l.samples == 4 &&
           (l.bits == 8 || l.bits == 16) && l.planar == PLANARCONFIG_CONTIG &&
           l.format == SAMPLEFORMAT_UINT && !TIFFIsTiled(tif);
}

// Everything else, through libtiff's RGBA reader, in the stored order (asking for the file's own
// orientation turns nothing). Grey without alpha stays one channel.
bool ReadRgba(TIFF* tif, const TiffLayout& l, Image* image, TiffFaults* faults,
              std::string* fault) {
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

}  // namespace

bool ReadTiffPixels(TIFF* tif, const TiffLayout& l, Image* image, TiffFaults* faults,
                    std::string* fault) {
    if (ReadsDirectly(tif, l)) return ReadRows(tif, l, image, faults, fault);
    if (IsPlainCmyk(tif, l) && (ReadCmykRows(tif, l, image, faults, fault) || !fault->empty())) {
        return fault->empty();
    }
    return ReadRgba(tif, l, image, faults, fault);
}
