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

#include "pictures/picture_codec.h"
#include "pictures/picture_read.h"

// Defined at the end of the file; its faults name it before.
extern const PictureFormat kTgaFormat;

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

bool Refuse(std::string* fault, const std::string& what) {
    *fault = Damaged(kTgaFormat, what);
    return false;
}

// The colour map, as RGBA entries, read from at (moved past it).
struct ColourMap {
    std::vector<unsigned char> entries;
    bool alpha = false;
};

bool ReadColourMap(const unsigned char* data, std::size_t size, const Header& h, std::size_t* at,
                   ColourMap* map, std::string* fault) {
    if (h.mapType != 1) return true;
    if (h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32) {
        return Refuse(fault, "colour map entries of " + std::to_string(h.mapBits) + " bits");
    }
    int alphaBits = h.descriptor & 15;
    std::size_t entry = (std::size_t(h.mapBits) + 7) / 8;
    if (*at + entry * h.mapLength > size) return Refuse(fault, "ends early, in its colour map");
    map->entries.resize(std::size_t(h.mapLength) * 4);
    for (int i = 0; i < h.mapLength; ++i) {
        Unpack(data + *at + entry * i, h.mapBits, alphaBits > 0, &map->entries[std::size_t(i) * 4]);
    }
    map->alpha = h.mapBits == 32 || (h.mapBits == 16 && alphaBits > 0);
    *at += entry * h.mapLength;
    return true;
}

// The picture's channels by its type and depth; false for a kind TGA does not have.
bool ChannelsOf(const Header& h, const ColourMap& map, int* channels, std::string* fault) {
    int kind = h.type & 7;  // 1 mapped, 2 true colour, 3 grey; +8 for RLE
    int alphaBits = h.descriptor & 15;
    if (kind == 1) {
        if (h.mapType != 1) return Refuse(fault, "a colour-mapped picture without a colour map");
        if (h.bits != 8 && h.bits != 16) {
            return Refuse(fault, std::to_string(h.bits) + "-bit indices");
        }
        *channels = map.alpha ? 4 : 3;
    } else if (kind == 2) {
        if (h.bits != 15 && h.bits != 16 && h.bits != 24 && h.bits != 32) {
            return Refuse(fault, std::to_string(h.bits) + "-bit colour pixels");
        }
        *channels = h.bits == 32 || (h.bits == 16 && alphaBits > 0) ? 4 : 3;
        if (h.bits == 32 && alphaBits == 0) *channels = 3;
    } else if (kind == 3) {
        if (h.bits != 8 && h.bits != 16) return Refuse(fault, std::to_string(h.bits) + "-bit grey");
        *channels = h.bits == 16 ? 2 : 1;
    } else {
        return Refuse(fault,
                      "picture type " + std::to_string(h.type) + ", which TGA does not have");
    }
    return true;
}

// The stored pixels on their way into the picture: each one, counted in stored order, is put at
// its place by the origin.
struct PixelRun {
    const Header& h;
    const ColourMap& map;
    Image* image;
    int kind;
    int channels;
    std::size_t pixelBytes;
    std::size_t total;  // pixels in the picture
    std::size_t done;   // pixels placed

    void Place(const unsigned char* p) {
        std::size_t n = done++;
        bool topFirst = h.descriptor & 0x20, rightFirst = h.descriptor & 0x10;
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
                std::memcpy(rgba, &map.entries[std::size_t(index) * 4], 4);
        } else {
            Unpack(p, h.bits, (h.descriptor & 15) > 0, rgba);
        }
        std::memcpy(out, rgba, std::size_t(channels));
    }

    int RowsDone() const { return static_cast<int>(done / h.width); }
};

bool ReadRaw(const unsigned char* data, std::size_t size, std::size_t at, PixelRun* run,
             std::string* fault) {
    std::size_t have = at < size ? (size - at) / run->pixelBytes : 0;
    if (have < run->total) {
        return Refuse(fault, EndsEarly(static_cast<int>(have / run->h.width), run->h.height));
    }
    for (; run->done < run->total; at += run->pixelBytes)
        run->Place(data + at);
    return true;
}

// RLE packets may run on from one row into the next; one past the last pixel is cut short.
bool ReadRle(const unsigned char* data, std::size_t size, std::size_t at, PixelRun* run,
             std::string* fault) {
    std::size_t pixelBytes = run->pixelBytes;
    while (run->done < run->total) {
        if (at >= size) return Refuse(fault, EndsEarly(run->RowsDone(), run->h.height));
        int packet = data[at++];
        std::size_t count = std::size_t(packet & 127) + 1;
        if (count > run->total - run->done) count = run->total - run->done;
        if (packet & 128) {
            if (at + pixelBytes > size) {
                return Refuse(fault, EndsEarly(run->RowsDone(), run->h.height));
            }
            for (std::size_t i = 0; i < count; ++i)
                run->Place(data + at);
            at += pixelBytes;
        } else {
            for (std::size_t i = 0; i < count; ++i, at += pixelBytes) {
                if (at + pixelBytes > size) {
                    return Refuse(fault, EndsEarly(run->RowsDone(), run->h.height));
                }
                run->Place(data + at);
            }
        }
    }
    return true;
}

bool DecodeTga(const unsigned char* data, std::size_t size, const ReadRequest&, Image* image,
               std::string* fault) {
    if (size < 18) return Refuse(fault, "ends early, in its header");
    Header h = ReadHeader(data);
    std::size_t at = 18 + std::size_t(h.idLength);
    ColourMap map;
    int channels = 0;
    if (!ReadColourMap(data, size, h, &at, &map, fault) || !ChannelsOf(h, map, &channels, fault) ||
        !StartPicture(image, h.width, h.height, channels, false, fault)) {
        return false;
    }
    PixelRun run{h,
                 map,
                 image,
                 h.type & 7,
                 channels,
                 (std::size_t(h.bits) + 7) / 8,
                 std::size_t(h.width) * h.height,
                 0};
    bool rle = h.type & 8;
    return rle ? ReadRle(data, size, at, &run, fault) : ReadRaw(data, size, at, &run, fault);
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
    /* grey, alpha, wide, icc, exif, xmp, frames */ {true, true, false, false, false, false, false},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {1, 1, false, false, false, ""},
};
