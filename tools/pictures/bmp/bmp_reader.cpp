// bmp_reader.cpp: BMP in, from the file's bytes.
//
// Reads the Windows headers (INFO, V2 to V5) and OS/2's (1.x and 2.x): 1, 4 and 8 bits through a
// palette, 16 and 32 bits by their masks (BITFIELDS, with alpha where a mask gives it, else 5-5-5
// and 8-8-8), 24 bits, RLE4 and RLE8; rows bottom-up or top-down; the resolution, and a V5
// header's embedded ICC profile. A palette of greys gives a grey picture. 32-bit files without
// masks carry alpha in their fourth byte only when some pixel has a nonzero one there, since
// most writers leave it zero. Pixels an RLE file skips take palette entry 0.
#include <cstdint>
#include <cstring>
#include <vector>

#include "pictures/bmp/bmp_codec.h"
#include "pictures/picture_read.h"

namespace {

// Decodes a BMP held in memory into an Image, or gives just its size. BmpSize and DecodeBmp both
// run ReadHeader, which gathers the fields of the different headers into one Header, and then
// CheckHeader, whose limits on depth, compression and size the later steps rely on. DecodeBmp goes
// on to read the palette, choose the channels, have StartPicture set up the image, and fill it
// through DecodeRle or DecodeRows. Offsets in Header count from the start of the file. A step that
// fails returns false with a message in *fault, and no state outlives a call.
std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// ReadHeader zeroes this first, so a field that a shorter header does not hold reads as 0: no
// compression, a full palette, no resolution, no profile.
struct Header {
    std::uint32_t dataOffset;
    std::uint32_t infoSize;
    std::int64_t width;
    // Negative means top-down. 64 bits leave room to negate any 32-bit height.
    std::int64_t height;  // positive: bottom-up
    int bits;
    std::uint32_t compression;
    std::uint32_t colours;  // palette entries in use; 0 for all
    // Red, green, blue, alpha; a zero alpha mask means no alpha.
    std::uint32_t masks[4];
    // Set when the file gives masks, and by DecodeBmp when it finds alpha in the fourth bytes;
    // DefaultMasks then leaves the masks alone.
    bool hasMasks;
    double dpiX, dpiY;
    bool os2;  // palette entries of three bytes
    // A size of 0 means no profile.
    std::uint32_t profileOffset, profileSize;
};

// A mask's shift and width, to bring its field to 8 bits.
struct Field {
    int shift;
    int width;
};

Field FieldOf(std::uint32_t mask) {
    Field f = {0, 0};
    // A zero mask has no lowest set bit, so the loop below would never end.
    if (mask == 0) return f;
    // 0x03E0 has five zeros below its ones, so shift is 5; the next loop counts five ones, so
    // width is 5.
    while (!(mask & 1)) {
        mask >>= 1;
        ++f.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++f.width;
    }
    return f;
}

unsigned char Scaled(std::uint32_t pixel, std::uint32_t mask, Field f) {
    // An absent field has no largest value to divide by.
    if (f.width == 0) return 0;
    std::uint32_t v = (pixel & mask) >> f.shift;
    // Shifting a 32-bit one by 32 is undefined, so a full-width mask has its own case.
    std::uint32_t most = f.width >= 32 ? 0xFFFFFFFFu : (1u << f.width) - 1;
    // Adding half the divisor rounds to the nearest: a 5-bit 16 gives (4080 + 15) / 31 = 132, and
    // 31 gives 255. The product needs 64 bits when the field is wide.
    return static_cast<unsigned char>((std::uint64_t(v) * 255 + most / 2) / most);
}

bool Refuse(const std::string& what, std::string* fault) {
    *fault = Damaged(kBmpFormat, what);
    return false;
}

// OS/2 1.x's header of 12 bytes: 16-bit sizes, no compression, palette entries of three bytes.
bool ReadCoreHeader(const unsigned char* d, std::size_t size, Header* h, std::string* fault) {
    const unsigned char* info = d + 14;
    // The caller has shown 18 bytes to be there; these fields run to byte 26.
    if (size < 14 + 12) return Refuse("ends early, in its header", fault);
    h->width = Le16(info + 4);
    // Taken as signed, so 0xFFF6 is -10: ten rows, top-down.
    h->height = static_cast<std::int16_t>(Le16(info + 6));
    h->bits = Le16(info + 10);
    h->compression = kBmpRgb;
    h->os2 = true;
    return true;
}

// The fields of an INFO header (or OS/2 2.x's) that its size holds: the size, depth,
// compression, resolution and palette entries in use.
void ReadInfoFields(const unsigned char* info, Header* h) {
    // ReadHeader has made sure of at least 16 header bytes, which cover the size and depth. Each
    // later field is read only when the header is long enough to hold its last byte.
    h->width = static_cast<std::int32_t>(Le32(info + 4));
    h->height = static_cast<std::int32_t>(Le32(info + 8));
    h->bits = Le16(info + 14);
    if (h->infoSize >= 20) h->compression = Le32(info + 16);
    if (h->infoSize >= 32) {
        std::uint32_t x = Le32(info + 24), y = Le32(info + 28);
        // The file counts pixels per metre: 2835 comes to about 72 dpi. With either one zero, both
        // stay 0.
        if (x > 0 && y > 0) {
            h->dpiX = x * kMetresPerInch;
            h->dpiY = y * kMetresPerInch;
        }
    }
    if (h->infoSize >= 36) h->colours = Le32(info + 32);
}

// The colour masks: in the header from V2 on; for an INFO header, the 12 or 16 bytes after it.
bool ReadMasks(const unsigned char* d, std::size_t size, Header* h, std::string* fault) {
    // Byte 54 follows a 40-byte INFO header, and is also where the longer headers keep their
    // masks, so one offset serves both.
    std::size_t at = 14 + 40;
    // With three masks read, the fourth stays zero, and the picture gets no alpha.
    std::size_t count = h->compression == kBmpAlphaBitfields || h->infoSize >= 56 ? 4 : 3;
    if (size < at + 4 * count) return Refuse("ends early, in its colour masks", fault);
    for (std::size_t i = 0; i < count; ++i)
        h->masks[i] = Le32(d + at + 4 * i);
    h->hasMasks = true;
    return true;
}

bool ReadHeader(const unsigned char* d, std::size_t size, Header* h, std::string* fault) {
    *h = Header{};
    // The 14 bytes of the file header and the 4 that give the info header's size.
    if (size < 18) return Refuse("ends early, in its header", fault);
    h->dataOffset = Le32(d + 10);
    h->infoSize = Le32(d + 14);
    if (h->infoSize == 12) return ReadCoreHeader(d, size, h, fault);
    if (h->infoSize < 16 || h->infoSize > 0x10000) {
        return Refuse("a header of " + std::to_string(h->infoSize) + " bytes, which no BMP has",
                      fault);
    }
    // From here on, fields within infoSize can be read without another look at size.
    if (size < 14 + std::size_t(h->infoSize)) return Refuse("ends early, in its header", fault);
    const unsigned char* info = d + 14;
    ReadInfoFields(info, h);
    bool os2v2 = h->infoSize == 16 || h->infoSize == 64;
    // OS/2 2.x numbers its compressions differently above RLE4: its 3 is not colour masks. This
    // must come before the masks are looked for.
    if (os2v2 && h->compression > kBmpRle4) {
        return Refuse("OS/2 compression " + std::to_string(h->compression) +
                          ", which this program does not read",
                      fault);
    }
    if (h->compression == kBmpBitfields || h->compression == kBmpAlphaBitfields) {
        if (!ReadMasks(d, size, h, fault)) return false;
    }
    if (h->infoSize >= 124 && Le32(info + 56) == kBmpEmbedded) {
        // The header counts the profile's offset from its own start, 14 bytes into the file.
        // DecodeBmp checks that the profile lies within the file.
        h->profileOffset = 14 + Le32(info + 112);
        h->profileSize = Le32(info + 116);
    }
    return true;
}

bool CheckHeader(const Header& h, std::string* fault) {
    auto refuse = [&](const std::string& what) {
        *fault = Damaged(kBmpFormat, what);
        return false;
    };
    static const int kBits[] = {1, 4, 8, 16, 24, 32};
    bool known = false;
    for (int b : kBits)
        known = known || b == h.bits;
    if (!known) return refuse(std::to_string(h.bits) + " bits a pixel, which BMP does not have");
    switch (h.compression) {
        case kBmpRgb:
            break;
        // DecodeRle chooses between whole bytes and half bytes by the depth, so the depth has to
        // agree with the compression.
        case kBmpRle8:
            if (h.bits != 8) return refuse("RLE8 with " + std::to_string(h.bits) + " bits");
            break;
        case kBmpRle4:
            if (h.bits != 4) return refuse("RLE4 with " + std::to_string(h.bits) + " bits");
            break;
        case kBmpBitfields:
        case kBmpAlphaBitfields:
            if (h.bits != 16 && h.bits != 32) {
                return refuse("colour masks with " + std::to_string(h.bits) + " bits");
            }
            break;
        default:
            return refuse("compression " + std::to_string(h.compression) +
                          ", which this program does not read");
    }
    // A negative height is valid and means top-down, but INT32_MIN has no positive counterpart in
    // an int.
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) {
        return refuse("a size of " + std::to_string(h.width) + " x " + std::to_string(h.height));
    }
    return true;
}

// Colours are stored red first. Entries from count on stay black, and grey holds when red, green
// and blue agree in each entry read.
struct Palette {
    unsigned char rgb[256][3];
    int count;
    bool grey;
};

bool ReadPalette(const unsigned char* d, std::size_t size, const Header& h, Palette* p,
                 std::string* fault) {
    p->count = 0;
    p->grey = true;
    std::memset(p->rgb, 0, sizeof p->rgb);
    // Deeper pixels hold their colours themselves; count stays 0 for them.
    if (h.bits > 8) return true;
    std::size_t at = 14 + std::size_t(h.infoSize);
    if (h.compression == kBmpBitfields) at += 12;
    std::size_t entry = h.os2 ? 3 : 4;
    std::uint32_t most = 1u << h.bits;
    // None given, or more than the depth can index, means the full palette: 16 entries at 4 bits.
    std::uint32_t count = h.colours == 0 || h.colours > most ? most : h.colours;
    // A palette may not run into the pixels: what fits before them is what there is.
    if (h.dataOffset > at && (h.dataOffset - at) / entry < count) {
        // With a 40-byte header the palette starts at 54; pixels at 62 leave 8 bytes, so two
        // entries of four bytes, even if the header claims 256.
        count = static_cast<std::uint32_t>((h.dataOffset - at) / entry);
    }
    if (at + count * entry > size) {
        *fault = Damaged(kBmpFormat, "ends early, in its palette");
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* e = d + at + i * entry;
        // The file keeps blue first.
        p->rgb[i][0] = e[2];
        p->rgb[i][1] = e[1];
        p->rgb[i][2] = e[0];
        p->grey = p->grey && e[0] == e[1] && e[1] == e[2];
    }
    p->count = static_cast<int>(count);
    return true;
}

void PutIndex(Image* image, const Palette& p, std::size_t pixel, int index) {
    // An index past the palette draws entry 0 instead of failing. DecodeBmp has already refused an
    // empty palette, so entry 0 is a real one.
    const unsigned char* c = p.rgb[index < p.count ? index : 0];
    if (image->channels == 1) {
        // One channel is chosen only for a grey palette, where the three values are equal.
        image->pixels[pixel] = c[0];
    } else {
        std::memcpy(&image->pixels[pixel * 3], c, 3);
    }
}

// RLE4 and RLE8: runs and literal spans of indices, with end-of-row, delta and end markers.
bool DecodeRle(const unsigned char* d, std::size_t size, const Header& h, const Palette& p,
               Image* image, std::string* fault) {
    int width = image->width, height = image->height;
    bool bottomUp = h.height > 0;
    std::size_t at = h.dataOffset;
    // What the runs skip is palette entry 0.
    for (std::size_t pixel = 0; pixel < std::size_t(width) * height; ++pixel)
        PutIndex(image, p, pixel, 0);
    int x = 0, row = 0;  // row counts in file order
    auto put = [&](int index) {
        // Pixels past the right edge or the last row are dropped, yet x still moves on, so an
        // overlong run is clipped and does not wrap into the next row.
        if (x < width && row < height) {
            int y = bottomUp ? height - 1 - row : row;
            PutIndex(image, p, std::size_t(y) * width + x, index);
        }
        ++x;
    };
    for (;;) {
        if (at + 2 > size) {
            *fault = Damaged(kBmpFormat, EndsEarly(row, height));
            return false;
        }
        int count = d[at], value = d[at + 1];
        at += 2;
        if (count > 0) {
            // In RLE4 the two halves of the byte take turns, high half first: a count of 5 with
            // 0x5A draws 5, 10, 5, 10, 5.
            for (int i = 0; i < count; ++i)
                put(h.bits == 8 ? value : (i & 1) ? value & 15 : value >> 4);
            continue;
        }
        if (value == 0) {  // end of row
            x = 0;
            ++row;
        } else if (value == 1) {  // end of picture
            // Allowed before the last row; what has not been drawn keeps entry 0.
            return true;
        } else if (value == 2) {  // move right and down
            if (at + 2 > size) {
                *fault = Damaged(kBmpFormat, EndsEarly(row, height));
                return false;
            }
            x += d[at];
            row += d[at + 1];
            at += 2;
        } else {  // a literal span of value indices, padded to two bytes
            // Five RLE4 indices take three bytes, and the step below moves on by four because
            // spans are padded to an even length.
            std::size_t bytes = h.bits == 8 ? std::size_t(value) : (std::size_t(value) + 1) / 2;
            if (at + bytes > size) {
                *fault = Damaged(kBmpFormat, EndsEarly(row, height));
                return false;
            }
            for (int i = 0; i < value; ++i) {
                int b = d[at + (h.bits == 8 ? i : i / 2)];
                put(h.bits == 8 ? b : (i & 1) ? b & 15 : b >> 4);
            }
            at += (bytes + 1) & ~std::size_t(1);
        }
        // Only the markers change row, so runs need not come by here. A file that closes its last
        // row but has no end-of-picture marker is accepted.
        if (row >= height) return true;  // past the last row: nothing more can land
    }
}

void DefaultMasks(Header* h) {
    // Masks from the file, or set by DecodeBmp for alpha, must not be overwritten.
    if (h->hasMasks) return;
    if (h->bits == 16) {
        h->masks[0] = 0x7C00, h->masks[1] = 0x03E0, h->masks[2] = 0x001F, h->masks[3] = 0;
    } else {
        h->masks[0] = 0xFF0000, h->masks[1] = 0xFF00, h->masks[2] = 0xFF, h->masks[3] = 0;
    }
}

bool DecodeRows(const unsigned char* d, std::size_t size, Header h, const Palette& p, Image* image,
                std::string* fault) {
    int width = image->width, height = image->height;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4
    // gives 16 bytes for 15 of data. CheckHeader's positive width keeps this above zero for the
    // division below.
    std::size_t stride = (std::size_t(width) * h.bits + 31) / 32 * 4;
    std::size_t available = size > h.dataOffset ? size - h.dataOffset : 0;
    std::size_t rows = available / stride;
    // Checked once for all rows, so the loops below read without bounds tests. A file short of
    // rows is refused before any pixel is drawn.
    if (rows < std::size_t(height)) {
        *fault = Damaged(kBmpFormat, EndsEarly(int(rows), height));
        return false;
    }
    DefaultMasks(&h);
    Field fields[4];
    for (int i = 0; i < 4; ++i)
        fields[i] = FieldOf(h.masks[i]);
    int channels = image->channels;
    for (int row = 0; row < height; ++row) {
        const unsigned char* in = d + h.dataOffset + std::size_t(row) * stride;
        // The first row in a bottom-up file is the picture's last.
        int y = h.height > 0 ? height - 1 - row : row;
        std::size_t first = std::size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            std::size_t pixel = first + x;
            if (h.bits <= 8) {
                int bitAt = x * h.bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 0, the low half. Depths of 1, 4 and 8 divide a byte evenly, so no
                // index spans two.
                int index = (in[bitAt / 8] >> (8 - h.bits - bitAt % 8)) & ((1 << h.bits) - 1);
                PutIndex(image, p, pixel, index);
                continue;
            }
            unsigned char* out = &image->pixels[pixel * channels];
            if (h.bits == 24) {
                const unsigned char* s = in + 3 * x;
                out[0] = s[2], out[1] = s[1], out[2] = s[0];
                continue;
            }
            std::uint32_t v = h.bits == 16 ? Le16(in + 2 * x) : Le32(in + 4 * x);
            for (int c = 0; c < 3; ++c)
                out[c] = Scaled(v, h.masks[c], fields[c]);
            if (channels == 4) out[3] = Scaled(v, h.masks[3], fields[3]);
        }
    }
    return true;
}

// A 32-bit file without masks has alpha in its fourth bytes when any of them is nonzero.
bool FourthBytesUsed(const unsigned char* d, std::size_t size, const Header& h) {
    // Rows of 32-bit pixels are already a multiple of four bytes, so there is no padding to step
    // over.
    std::size_t stride = std::size_t(h.width) * 4;
    std::size_t rows = h.height > 0 ? std::size_t(h.height) : std::size_t(-h.height);
    // Starts at the fourth byte of the first pixel and stops at the end of the data, since this
    // runs before DecodeRows has checked the length.
    for (std::size_t at = h.dataOffset + 3; at < size && at < h.dataOffset + stride * rows;
         at += 4) {
        if (d[at] != 0) return true;
    }
    return false;
}

}  // namespace

bool BmpSize(const unsigned char* data, std::size_t size, int* width, int* height) {
    Header h;
    std::string fault;
    // Only the header is judged here; a file with its pixels cut off still gives a size, and the
    // fault's text is dropped.
    if (!ReadHeader(data, size, &h, &fault) || !CheckHeader(h, &fault)) return false;
    if (h.width > INT32_MAX || h.height > INT32_MAX || -h.height > INT32_MAX) return false;
    *width = static_cast<int>(h.width);
    *height = static_cast<int>(h.height > 0 ? h.height : -h.height);
    return true;
}

bool DecodeBmp(const unsigned char* data, std::size_t size, const ReadRequest&, Image* image,
               std::string* fault) {
    Header h;
    if (!ReadHeader(data, size, &h, fault) || !CheckHeader(h, fault)) return false;
    Palette palette;
    if (!ReadPalette(data, size, h, &palette, fault)) return false;
    // Fewer bytes between the header and the pixels than one entry takes leave no palette. The
    // grey flag would still be true then, and the picture would come out black.
    if (h.bits <= 8 && palette.count == 0) {
        *fault = Damaged(kBmpFormat, "a palette of no colours");
        return false;
    }
    int width = static_cast<int>(h.width);
    int height = static_cast<int>(h.height > 0 ? h.height : -h.height);
    int channels = 3;
    if (h.bits <= 8) {
        channels = palette.grey ? 1 : 3;
    } else if (h.hasMasks) {
        // Masks decide alone: alpha is there when its mask is nonzero, whatever the pixels hold.
        channels = h.masks[3] != 0 ? 4 : 3;
    } else if (h.bits == 32 && h.compression == kBmpRgb) {
        channels = FourthBytesUsed(data, size, h) ? 4 : 3;
        if (channels == 4) {
            // Without masks set here, DefaultMasks would put in a zero alpha mask and the fourth
            // channel would be 0 throughout.
            h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
            h.masks[3] = 0xFF000000;
            h.hasMasks = true;
        }
    }
    // Has to come before either decoder, as both write straight into the image's pixels by index.
    if (!StartPicture(image, width, height, channels, false, fault)) return false;
    bool rle = h.compression == kBmpRle4 || h.compression == kBmpRle8;
    bool done = rle ? DecodeRle(data, size, h, palette, image, fault)
                    : DecodeRows(data, size, h, palette, image, fault);
    if (!done) return false;
    image->metadata.dpiX = h.dpiX;
    image->metadata.dpiY = h.dpiY;
    if (h.profileSize > 0) {
        // A profile that runs past the end refuses the whole file, although its pixels have been
        // decoded by now.
        if (std::size_t(h.profileOffset) + h.profileSize > size) {
            *fault = Damaged(kBmpFormat, "ends early, in its colour profile");
            return false;
        }
        image->metadata.icc.assign(data + h.profileOffset, data + h.profileOffset + h.profileSize);
    }
    return true;
}
