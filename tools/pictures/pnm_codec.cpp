// pnm_codec.cpp: the Netpbm formats read and written here: P1 to P6 and PAM (P7).
//
// Reads bitmaps (1 is black), grey and colour, in text or binary, and PAM of one to four
// channels (grey, grey and alpha, colour, colour and alpha), with any maximum value from 1 to
// 65535: samples are scaled to 8 bits with rounding, and a file whose maximum is above 255 keeps
// its samples scaled to 16 bits as well (exactly its own at 65535). A sample above the maximum,
// or a file that ends before its last sample, is a fault.
// Writes P5 (grey) or P6 (colour), or PAM with alpha, at 8 bits, or 16 (maximum 65535) when the
// picture has them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "pictures/picture_codec.h"
#include "pictures/picture_depth.h"
#include "pictures/picture_read.h"

// Defined at the end of the file; its faults name it before.
extern const PictureFormat kPnmFormat;

namespace {

// The kinds written, one an extension: P6 always (.ppm), P5 always (.pgm), P5 or P6 as the picture
// is grey or colour (.pnm), PAM with any alpha (.pam).
enum Variant { kPpm, kPgm, kPnmEither, kPam };

struct Cursor {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
};

bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips white space and comments (from '#' to the end of the line).
void SkipSpace(Cursor* c) {
    while (c->at < c->size) {
        if (c->data[c->at] == '#') {
            while (c->at < c->size && c->data[c->at] != '\n' && c->data[c->at] != '\r')
                ++c->at;
        } else if (IsSpace(c->data[c->at])) {
            ++c->at;
        } else {
            return;
        }
    }
}

enum class Number { kRead, kNone, kTooLarge };

// A decimal number after white space; at most digits digits when given (P1's samples).
Number ReadNumber(Cursor* c, std::uint32_t* value, int digits = 0) {
    SkipSpace(c);
    std::uint64_t v = 0;
    int n = 0;
    while (c->at < c->size && c->data[c->at] >= '0' && c->data[c->at] <= '9' &&
           (digits == 0 || n < digits)) {
        v = v * 10 + (c->data[c->at] - '0');
        if (v > 0x7FFFFFFF) return Number::kTooLarge;
        ++c->at;
        ++n;
    }
    if (n == 0) return Number::kNone;
    *value = static_cast<std::uint32_t>(v);
    return Number::kRead;
}

struct Header {
    int kind;  // 1 to 7
    std::uint32_t width, height, maxval, depth;
    bool ascii;
    std::size_t rasterAt;
};

bool Fault(std::string* fault, const std::string& what) {
    *fault = Damaged(kPnmFormat, what);
    return false;
}

// PAM's header: lines of a key and its value, up to ENDHDR.
bool ReadPamHeader(Cursor* c, Header* h, std::string* fault) {
    std::string tupleType;
    bool haveWidth = false, haveHeight = false, haveDepth = false, haveMax = false;
    for (;;) {
        SkipSpace(c);
        std::size_t start = c->at;
        while (c->at < c->size && !IsSpace(c->data[c->at]))
            ++c->at;
        std::string key(reinterpret_cast<const char*>(c->data) + start, c->at - start);
        if (key.empty()) return Fault(fault, "ends early, in its header");
        if (key == "ENDHDR") break;
        std::uint32_t value = 0;
        if (key == "TUPLTYPE") {
            while (c->at < c->size && (c->data[c->at] == ' ' || c->data[c->at] == '\t'))
                ++c->at;
            start = c->at;
            while (c->at < c->size && c->data[c->at] != '\n')
                ++c->at;
            tupleType.assign(reinterpret_cast<const char*>(c->data) + start, c->at - start);
            continue;
        }
        Number read = ReadNumber(c, &value);
        if (read == Number::kTooLarge) return Fault(fault, "a number too large in its header");
        if (read == Number::kNone)
            return Fault(fault, "a header line " + key + " without a number");
        if (key == "WIDTH") {
            h->width = value, haveWidth = true;
        } else if (key == "HEIGHT") {
            h->height = value, haveHeight = true;
        } else if (key == "DEPTH") {
            h->depth = value, haveDepth = true;
        } else if (key == "MAXVAL") {
            h->maxval = value, haveMax = true;
        } else {
            return Fault(fault, "a header line " + key + ", which PAM does not have");
        }
    }
    if (!haveWidth || !haveHeight || !haveDepth || !haveMax) {
        return Fault(fault, "a PAM header without WIDTH, HEIGHT, DEPTH and MAXVAL");
    }
    if (h->depth < 1 || h->depth > 4) {
        return Fault(fault, "a depth of " + std::to_string(h->depth) + " (1 to 4 are read)");
    }
    // The header's last line ends with one newline, then the samples.
    if (c->at < c->size && c->data[c->at] == '\r') ++c->at;
    if (c->at >= c->size || c->data[c->at] != '\n')
        return Fault(fault, "ends early, in its header");
    ++c->at;
    h->rasterAt = c->at;
    return true;
}

bool ReadHeader(const unsigned char* data, std::size_t size, Header* h, std::string* fault) {
    *h = Header{};
    if (size < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '7') {
        return Fault(fault, "not a Netpbm file");
    }
    h->kind = data[1] - '0';
    h->ascii = h->kind <= 3;
    Cursor c = {data, size, 2};
    if (h->kind == 7) return ReadPamHeader(&c, h, fault);
    std::uint32_t* fields[3] = {&h->width, &h->height, &h->maxval};
    int count = h->kind == 1 || h->kind == 4 ? 2 : 3;
    static const char* kNames[] = {"width", "height", "maximum value"};
    for (int i = 0; i < count; ++i) {
        Number read = ReadNumber(&c, fields[i]);
        if (read == Number::kTooLarge) {
            return Fault(fault, std::string("a ") + kNames[i] + " too large");
        }
        if (read == Number::kNone) {
            return Fault(fault, c.at >= size ? "ends early, in its header"
                                             : std::string("no ") + kNames[i] + " in its header");
        }
    }
    if (count == 2) h->maxval = 1;
    h->depth = h->kind == 3 || h->kind == 6 ? 3 : 1;
    // One white space character ends the header.
    if (c.at >= size) return Fault(fault, "ends early, in its header");
    if (!IsSpace(data[c.at])) return Fault(fault, "no white space after its header");
    h->rasterAt = c.at + 1;
    return true;
}

bool PnmSize(const unsigned char* data, std::size_t size, int* width, int* height) {
    Header h;
    std::string fault;
    if (!ReadHeader(data, size, &h, &fault)) return false;
    *width = static_cast<int>(h.width);
    *height = static_cast<int>(h.height);
    return true;
}

// The raster being read into the picture: its header, the cursor at the next sample, and the
// picture. The steps: a row at a time, ReadTextRow (P1 to P3), ReadBitmapRow (P4) or
// ReadBinaryRow (P5 to P7), each storing through StoreSample.
struct Raster {
    const Header* h;
    Cursor c;
    Image* image;
    std::size_t rowSamples;
    bool wide;
};

// A sample scaled from the file's maximum to 8 bits, or to 16 with its 8 bits beside them.
void StoreSample(const Raster& r, std::size_t i, std::uint32_t v) {
    std::uint32_t maxval = r.h->maxval;
    if (r.wide) {
        auto v16 = static_cast<std::uint16_t>((std::uint64_t(v) * 65535 + maxval / 2) / maxval);
        r.image->wide[i] = v16;
        r.image->pixels[i] = To8(v16);
    } else {
        r.image->pixels[i] = static_cast<unsigned char>((v * 255 + maxval / 2) / maxval);
    }
}

bool ReadTextRow(Raster* r, std::uint32_t y, std::string* fault) {
    const Header& h = *r->h;
    bool bitmap = h.kind == 1;
    std::size_t first = y * r->rowSamples;
    for (std::size_t i = 0; i < r->rowSamples; ++i) {
        std::uint32_t v = 0;
        Number read = ReadNumber(&r->c, &v, bitmap ? 1 : 0);
        if (read == Number::kNone) {
            if (r->c.at >= r->c.size) return Fault(fault, EndsEarly(int(y), int(h.height)));
            return Fault(fault, "a sample that is not a number in row " + std::to_string(y + 1));
        }
        if (read == Number::kTooLarge || v > h.maxval) {
            return Fault(fault, "a sample above its maximum value in row " + std::to_string(y + 1));
        }
        if (bitmap) v = 1 - v;  // 1 is black
        StoreSample(*r, first + i, v);
    }
    return true;
}

// P4's bits, eight pixels a byte, each row from a new byte.
bool ReadBitmapRow(Raster* r, std::uint32_t y, std::string* fault) {
    const Header& h = *r->h;
    Cursor& c = r->c;
    std::size_t first = y * r->rowSamples;
    std::size_t rowBytes = (std::size_t(h.width) + 7) / 8;
    if (c.at + rowBytes > c.size) return Fault(fault, EndsEarly(int(y), int(h.height)));
    for (std::uint32_t x = 0; x < h.width; ++x) {
        int bit = c.data[c.at + x / 8] >> (7 - x % 8) & 1;
        r->image->pixels[first + x] = bit ? 0 : 255;
    }
    c.at += rowBytes;
    return true;
}

// Binary samples of one byte, or two (most significant first) when the maximum passes 255.
bool ReadBinaryRow(Raster* r, std::uint32_t y, std::string* fault) {
    const Header& h = *r->h;
    Cursor& c = r->c;
    std::size_t first = y * r->rowSamples;
    std::size_t sampleBytes = h.maxval > 255 ? 2 : 1;
    std::size_t rowBytes = r->rowSamples * sampleBytes;
    if (c.at + rowBytes > c.size) return Fault(fault, EndsEarly(int(y), int(h.height)));
    const unsigned char* in = c.data + c.at;
    if (h.maxval == 255) {
        // The file's rows are the picture's: no scaling, and no sample can be too large.
        std::memcpy(&r->image->pixels[first], in, rowBytes);
        c.at += rowBytes;
        return true;
    }
    for (std::size_t i = 0; i < r->rowSamples; ++i) {
        std::uint32_t v = sampleBytes == 2 ? std::uint32_t(in[2 * i]) << 8 | in[2 * i + 1] : in[i];
        if (v > h.maxval) {
            return Fault(fault, "a sample above its maximum value in row " + std::to_string(y + 1));
        }
        StoreSample(*r, first + i, v);
    }
    c.at += rowBytes;
    return true;
}

bool DecodePnm(const unsigned char* data, std::size_t size, const ReadRequest&, Image* image,
               std::string* fault) {
    Header h;
    if (!ReadHeader(data, size, &h, fault)) return false;
    if (h.maxval < 1 || h.maxval > 65535) {
        return Fault(fault, "a maximum value of " + std::to_string(h.maxval) + " (1 to 65535)");
    }
    bool wide = h.maxval > 255;
    int channels = static_cast<int>(h.depth);
    if (!StartPicture(image, int(h.width), int(h.height), channels, wide, fault)) return false;
    Raster r = {&h, {data, size, h.rasterAt}, image, std::size_t(h.width) * channels, wide};
    auto readRow = h.ascii ? ReadTextRow : h.kind == 4 ? ReadBitmapRow : ReadBinaryRow;
    for (std::uint32_t y = 0; y < h.height; ++y)
        if (!readRow(&r, y, fault)) return false;
    return true;
}

bool EncodePnm(const Image& image, const WriteOptions& options, FILE* file, std::string* error) {
    bool grey = image.channels <= 2;
    if (options.variant == kPgm && !grey) {
        *error = "a colour picture cannot be written as PGM (use .ppm or .pnm)";
        return false;
    }
    bool pnmGrey = options.variant == kPgm || (options.variant == kPnmEither && grey);
    bool wide = !image.wide.empty();
    int inChannels = image.channels;
    int outChannels = 0;
    char header[160];
    int length = 0;
    if (options.variant == kPam) {
        outChannels = inChannels;
        static const char* kTypes[] = {"", "GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
        length = std::snprintf(
            header, sizeof header,
            "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n", image.width,
            image.height, outChannels, wide ? 65535 : 255, kTypes[outChannels]);
    } else {
        outChannels = pnmGrey ? 1 : 3;
        length = std::snprintf(header, sizeof header, "P%c\n%d %d\n%d\n", pnmGrey ? '5' : '6',
                               image.width, image.height, wide ? 65535 : 255);
    }
    if (!WriteAll(file, header, std::size_t(length), error)) return false;
    std::size_t inRow = std::size_t(image.width) * inChannels;
    if (!wide && outChannels == inChannels) {
        // The decoded rows are already the file's rows: one write, no copy.
        return WriteAll(file, image.pixels.data(), inRow * image.height, error);
    }
    std::size_t sampleBytes = wide ? 2 : 1;
    std::vector<unsigned char> row(std::size_t(image.width) * outChannels * sampleBytes);
    for (int y = 0; y < image.height; ++y) {
        std::size_t first = std::size_t(y) * inRow;
        unsigned char* out = row.data();
        for (int x = 0; x < image.width; ++x) {
            std::size_t pixel = first + std::size_t(x) * inChannels;
            for (int k = 0; k < outChannels; ++k) {
                // Grey repeated where colour is written; the colour channels alone where alpha
                // has no place.
                int from = outChannels == inChannels ? k : inChannels <= 2 ? 0 : k;
                std::size_t i = pixel + from;
                if (wide) {
                    std::uint16_t v = Wide16(image, i);
                    *out++ = static_cast<unsigned char>(v >> 8);
                    *out++ = static_cast<unsigned char>(v & 255);
                } else {
                    *out++ = image.pixels[i];
                }
            }
        }
        if (!WriteAll(file, row.data(), row.size(), error)) return false;
    }
    return true;
}

bool SniffPnm(const unsigned char* data, std::size_t size) {
    return size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7';
}

constexpr FormatExtension kExtensions[] = {
    {"ppm", kPpm, false}, {"pgm", kPgm, false}, {"pnm", kPnmEither, false}, {"pam", kPam, true}};

}  // namespace

const PictureFormat kPnmFormat = {
    "PNM",
    "PNM/PAM",
    kExtensions,
    sizeof kExtensions / sizeof kExtensions[0],
    SniffPnm,
    PnmSize,
    DecodePnm,
    EncodePnm,
    /* grey, alpha, wide, icc, exif, xmp, frames */ {true, true, true, false, false, false, false},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {1, 1, false, false, false, ""},
};
