// tga_codec.cpp: TGA read and written here, as no maintained library does TGA alone.
//
// Reads raw and RLE pictures, colour-mapped (8 or 16-bit indices into 15, 16, 24 or 32-bit
// entries), true colour (15, 16, 24, 32 bits) and grey (8 bits, or 16 as grey and alpha), from
// either origin (bottom or top, left or right). Alpha is kept where the header says the pixels
// carry alpha bits. RLE packets may run on from one row into the next, as writers do.
// Writes raw true colour or grey, top row first, with the TGA 2.0 footer; grey with alpha as
// colour with alpha, which every reader takes (16-bit grey and alpha is seldom read).
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture_codec.h"

namespace {

struct Header {
    int idLength, mapType, type, mapFirst, mapLength, mapBits, width, height, bits, descriptor;
};

Header ReadHeader(const unsigned char* d) {
    Header h;
    h.idLength = d[0];
    h.mapType = d[1];
    h.type = d[2];
    h.mapFirst = d[3] | d[4] << 8;
    h.mapLength = d[5] | d[6] << 8;
    h.mapBits = d[7];
    h.width = d[12] | d[13] << 8;
    h.height = d[14] | d[15] << 8;
    h.bits = d[16];
    h.descriptor = d[17];
    return h;
}

// One pixel of 15, 16, 24 or 32 bits (little-endian BGR(A)) as RGBA.
void Unpack(const unsigned char* p, int bits, bool alphaBit, unsigned char out[4]) {
    if (bits == 15 || bits == 16) {
        unsigned v = p[0] | p[1] << 8;
        unsigned r = v >> 10 & 31, g = v >> 5 & 31, b = v & 31;
        out[0] = static_cast<unsigned char>(r << 3 | r >> 2);
        out[1] = static_cast<unsigned char>(g << 3 | g >> 2);
        out[2] = static_cast<unsigned char>(b << 3 | b >> 2);
        out[3] = bits == 16 && alphaBit ? ((v & 0x8000) ? 255 : 0) : 255;
    } else {
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = bits == 32 ? p[3] : 255;
    }
}

bool TgaSize(const unsigned char* data, std::size_t size, int* width, int* height) {
    if (size < 18) return false;
    Header h = ReadHeader(data);
    if (h.width == 0 || h.height == 0) return false;
    *width = h.width;
    *height = h.height;
    return true;
}

bool DecodeTga(const unsigned char* data, std::size_t size, Image* image, std::string* fault) {
    auto refuse = [&](const std::string& what) {
        *fault = Damaged(kTgaFormat, what);
        return false;
    };
    if (size < 18) return refuse("ends early, in its header");
    Header h = ReadHeader(data);
    int kind = h.type & 7;  // 1 mapped, 2 true colour, 3 grey; +8 for RLE
    bool rle = h.type & 8;
    int alphaBits = h.descriptor & 15;
    std::size_t at = 18 + std::size_t(h.idLength);
    // The colour map, as RGBA entries.
    std::vector<unsigned char> map;
    bool mapAlpha = false;
    if (h.mapType == 1) {
        if (h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32) {
            return refuse("colour map entries of " + std::to_string(h.mapBits) + " bits");
        }
        std::size_t entry = (std::size_t(h.mapBits) + 7) / 8;
        if (at + entry * h.mapLength > size) return refuse("ends early, in its colour map");
        map.resize(std::size_t(h.mapLength) * 4);
        for (int i = 0; i < h.mapLength; ++i)
            Unpack(data + at + entry * i, h.mapBits, alphaBits > 0, &map[std::size_t(i) * 4]);
        mapAlpha = h.mapBits == 32 || (h.mapBits == 16 && alphaBits > 0);
        at += entry * h.mapLength;
    }
    int channels = 0;
    if (kind == 1) {
        if (h.mapType != 1) return refuse("a colour-mapped picture without a colour map");
        if (h.bits != 8 && h.bits != 16) return refuse(std::to_string(h.bits) + "-bit indices");
        channels = mapAlpha ? 4 : 3;
    } else if (kind == 2) {
        if (h.bits != 15 && h.bits != 16 && h.bits != 24 && h.bits != 32) {
            return refuse(std::to_string(h.bits) + "-bit colour pixels");
        }
        channels = h.bits == 32 || (h.bits == 16 && alphaBits > 0) ? 4 : 3;
        if (h.bits == 32 && alphaBits == 0) channels = 3;
    } else if (kind == 3) {
        if (h.bits != 8 && h.bits != 16) return refuse(std::to_string(h.bits) + "-bit grey");
        channels = h.bits == 16 ? 2 : 1;
    } else {
        return refuse("picture type " + std::to_string(h.type) + ", which TGA does not have");
    }
    if (!StartPicture(image, h.width, h.height, channels, false, fault)) return false;
    std::size_t pixelBytes = (std::size_t(h.bits) + 7) / 8;
    bool topFirst = h.descriptor & 0x20, rightFirst = h.descriptor & 0x10;
    std::size_t total = std::size_t(h.width) * h.height;
    // One stored pixel into the picture at its place, by the origin.
    auto place = [&](std::size_t n, const unsigned char* p) {
        int row = static_cast<int>(n / h.width), column = static_cast<int>(n % h.width);
        int y = topFirst ? row : h.height - 1 - row;
        int x = rightFirst ? h.width - 1 - column : column;
        unsigned char* out = &image->pixels[(std::size_t(y) * h.width + x) * channels];
        if (kind == 3) {
            out[0] = p[0];
            if (channels == 2) out[1] = p[1];
            return;
        }
        unsigned char rgba[4] = {0, 0, 0, 255};
        if (kind == 1) {
            int index = (h.bits == 16 ? p[0] | p[1] << 8 : p[0]) - h.mapFirst;
            // An index outside the map is black, opaque.
            if (index >= 0 && index < h.mapLength)
                std::memcpy(rgba, &map[std::size_t(index) * 4], 4);
        } else {
            Unpack(p, h.bits, alphaBits > 0, rgba);
        }
        std::memcpy(out, rgba, std::size_t(channels));
    };
    std::size_t n = 0;
    while (n < total) {
        if (!rle) {
            std::size_t have = at < size ? (size - at) / pixelBytes : 0;
            if (have < total) {
                return refuse(EndsEarly(static_cast<int>(have / h.width), h.height));
            }
            for (; n < total; ++n, at += pixelBytes)
                place(n, data + at);
            break;
        }
        if (at >= size) return refuse(EndsEarly(static_cast<int>(n / h.width), h.height));
        int packet = data[at++];
        std::size_t count = std::size_t(packet & 127) + 1;
        if (count > total - n) count = total - n;  // a packet past the end: the rest is unused
        if (packet & 128) {
            if (at + pixelBytes > size) {
                return refuse(EndsEarly(static_cast<int>(n / h.width), h.height));
            }
            for (std::size_t i = 0; i < count; ++i)
                place(n++, data + at);
            at += pixelBytes;
        } else {
            for (std::size_t i = 0; i < count; ++i, at += pixelBytes) {
                if (at + pixelBytes > size) {
                    return refuse(EndsEarly(static_cast<int>(n / h.width), h.height));
                }
                place(n++, data + at);
            }
        }
    }
    return true;
}

bool EncodeTga(const Image& image, const WriteOptions& /*options*/, FILE* file,
               std::string* error) {
    if (image.width > 0xFFFF || image.height > 0xFFFF) {
        *error = "the picture is too large for TGA (65535 pixels a side at most)";
        return false;
    }
    int channels = image.channels;
    bool grey = channels == 1;
    int outChannels = channels == 2 ? 4 : channels;
    int bits = outChannels * 8;
    unsigned char head[18] = {};
    head[2] = grey ? 3 : 2;
    head[12] = static_cast<unsigned char>(image.width & 255);
    head[13] = static_cast<unsigned char>(image.width >> 8);
    head[14] = static_cast<unsigned char>(image.height & 255);
    head[15] = static_cast<unsigned char>(image.height >> 8);
    head[16] = static_cast<unsigned char>(bits);
    head[17] = static_cast<unsigned char>(0x20 | (outChannels == 4 ? 8 : 0));
    if (!WriteAll(file, head, sizeof head, error)) return false;
    std::size_t inRow = std::size_t(image.width) * channels;
    std::size_t outRow = std::size_t(image.width) * outChannels;
    std::vector<unsigned char> row(outRow);
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* in = &image.pixels[std::size_t(y) * inRow];
        if (grey) {
            std::memcpy(row.data(), in, inRow);
        } else {
            for (int x = 0; x < image.width; ++x) {
                const unsigned char* p = in + std::size_t(x) * channels;
                unsigned char* out = &row[std::size_t(x) * outChannels];
                if (channels == 2) {
                    out[0] = out[1] = out[2] = p[0];
                    out[3] = p[1];
                    continue;
                }
                out[0] = p[2], out[1] = p[1], out[2] = p[0];
                if (channels == 4) out[3] = p[3];
            }
        }
        if (!WriteAll(file, row.data(), outRow, error)) return false;
    }
    // TGA 2.0: no extension area, no developer area, then the signature.
    static const unsigned char kFooter[26] = {0,   0,   0,   0,   0,   0,   0,   0,   'T',
                                              'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N',
                                              '-', 'X', 'F', 'I', 'L', 'E', '.', 0};
    return WriteAll(file, kFooter, sizeof kFooter, error);
}

// TGA has no signature: its header is taken as one when every field that has a fixed set of
// values holds one of them, as other readers decide.
bool SniffTga(const unsigned char* d, std::size_t size) {
    if (size < 18) return false;
    int mapType = d[1], type = d[2], depth = d[16];
    if (mapType > 1) return false;
    bool mapped = type == 1 || type == 9;
    bool colour = type == 2 || type == 10;
    bool grey = type == 3 || type == 11;
    if (!mapped && !colour && !grey) return false;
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
    int width = d[12] | d[13] << 8, height = d[14] | d[15] << 8;
    return width > 0 && height > 0 && (d[17] & 0xC0) == 0;
}

constexpr FormatExtension kExtensions[] = {{"tga", 0, true}};

}  // namespace

const PictureFormat kTgaFormat = {
    "TGA",
    "TGA",
    kExtensions,
    sizeof kExtensions / sizeof kExtensions[0],
    SniffTga,
    TgaSize,
    DecodeTga,
    EncodeTga,
    /* grey, alpha, wide, icc, exif, xmp */ {true, true, false, false, false, false},
};
