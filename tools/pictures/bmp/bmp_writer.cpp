// bmp_writer.cpp: BMP out: grey as 8 bits through a grey palette, colour as 24 bits, and
// pictures with alpha as 32 bits with masks in a V5 header (which also carries an ICC profile),
// rows bottom-up; the resolution in the INFO header's fields.
#include <cstdint>
#include <vector>

#include "pictures/bmp/bmp_codec.h"

namespace {

void Put16(std::vector<unsigned char>* out, unsigned v) {
    out->push_back(static_cast<unsigned char>(v & 255));
    out->push_back(static_cast<unsigned char>(v >> 8 & 255));
}

void Put32(std::vector<unsigned char>* out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// How a picture is laid out in the file written: grey as 8 bits through a grey palette, colour
// as 24 bits, alpha as 32 bits with masks in a V5 header (which also carries a profile).
struct BmpLayout {
    bool alpha;
    bool grey;
    bool v5;
    int bits;
    std::uint32_t infoSize;
    std::uint32_t paletteSize;
    std::uint64_t stride;  // bytes a row, padded to four
    std::uint64_t pixelBytes;
    std::uint32_t dataOffset;
    std::uint64_t fileSize;
};

BmpLayout LayoutOf(const Image& image) {
    BmpLayout l;
    l.alpha = image.channels == 2 || image.channels == 4;
    l.grey = image.channels == 1;
    l.v5 = l.alpha || !image.metadata.icc.empty();
    l.bits = l.alpha ? 32 : l.grey ? 8 : 24;
    l.infoSize = l.v5 ? 124 : 40;
    l.paletteSize = l.grey ? 256 * 4 : 0;
    l.stride = (std::uint64_t(image.width) * l.bits + 31) / 32 * 4;
    l.pixelBytes = l.stride * std::uint64_t(image.height);
    l.dataOffset = 14 + l.infoSize + l.paletteSize;
    l.fileSize = l.dataOffset + l.pixelBytes + (l.v5 ? image.metadata.icc.size() : 0);
    return l;
}

// The file header and the INFO header's fields.
void PutInfoHeader(const Image& image, const BmpLayout& l, std::vector<unsigned char>* head) {
    const Metadata& meta = image.metadata;
    head->push_back('B');
    head->push_back('M');
    Put32(head, static_cast<std::uint32_t>(l.fileSize));
    Put32(head, 0);
    Put32(head, l.dataOffset);
    Put32(head, l.infoSize);
    Put32(head, static_cast<std::uint32_t>(image.width));
    Put32(head, static_cast<std::uint32_t>(image.height));  // bottom-up
    Put16(head, 1);
    Put16(head, static_cast<unsigned>(l.bits));
    Put32(head, l.alpha ? kBmpBitfields : kBmpRgb);
    Put32(head, static_cast<std::uint32_t>(l.pixelBytes));
    std::uint32_t ppmX = meta.dpiX > 0 ? std::uint32_t(meta.dpiX / kMetresPerInch + 0.5) : 0;
    std::uint32_t ppmY = meta.dpiY > 0 ? std::uint32_t(meta.dpiY / kMetresPerInch + 0.5) : 0;
    Put32(head, ppmX);
    Put32(head, ppmY);
    Put32(head, l.grey ? 256 : 0);
    Put32(head, 0);
}

// A V5 header's fields past INFO's: the masks, the colour space and where the profile lies.
void PutV5Fields(const Image& image, const BmpLayout& l, std::vector<unsigned char>* head) {
    const Metadata& meta = image.metadata;
    if (l.alpha) {
        Put32(head, 0x00FF0000);
        Put32(head, 0x0000FF00);
        Put32(head, 0x000000FF);
        Put32(head, 0xFF000000);
    } else {
        for (int i = 0; i < 4; ++i)
            Put32(head, 0);
    }
    Put32(head, meta.icc.empty() ? 0x73524742 : kBmpEmbedded);  // 'sRGB' or 'MBED'
    for (int i = 0; i < 9 + 3; ++i)
        Put32(head, 0);  // end points and gamma: unused for these kinds
    Put32(head, 4);      // intent: perceptual
    Put32(head, meta.icc.empty()
                    ? 0
                    : static_cast<std::uint32_t>(l.infoSize + l.paletteSize + l.pixelBytes));
    Put32(head, static_cast<std::uint32_t>(meta.icc.size()));
    Put32(head, 0);
}

// The rows, bottom first, as BGR(A) or grey indices.
bool WriteBmpRows(const Image& image, const BmpLayout& l, FILE* file, std::string* error) {
    std::vector<unsigned char> row(static_cast<std::size_t>(l.stride), 0);
    int channels = image.channels;
    for (int y = image.height - 1; y >= 0; --y) {
        const unsigned char* in = &image.pixels[std::size_t(y) * image.width * channels];
        unsigned char* out = row.data();
        for (int x = 0; x < image.width; ++x, in += channels) {
            switch (channels) {
                case 1:
                    *out++ = in[0];
                    break;
                case 2:
                    *out++ = in[0], *out++ = in[0], *out++ = in[0], *out++ = in[1];
                    break;
                case 3:
                    *out++ = in[2], *out++ = in[1], *out++ = in[0];
                    break;
                default:
                    *out++ = in[2], *out++ = in[1], *out++ = in[0], *out++ = in[3];
                    break;
            }
        }
        if (!WriteAll(file, row.data(), row.size(), error)) return false;
    }
    return true;
}

}  // namespace

bool EncodeBmp(const Image& image, const WriteOptions& /*options*/, FILE* file,
               std::string* error) {
    BmpLayout l = LayoutOf(image);
    if (l.fileSize > 0xFFFFFFFFu) {
        *error = "the picture is too large for BMP (4 GiB at most)";
        return false;
    }
    std::vector<unsigned char> head;
    PutInfoHeader(image, l, &head);
    if (l.v5) PutV5Fields(image, l, &head);
    if (l.grey) {
        for (int i = 0; i < 256; ++i) {
            unsigned char g = static_cast<unsigned char>(i);
            head.insert(head.end(), {g, g, g, 0});
        }
    }
    if (!WriteAll(file, head.data(), head.size(), error)) return false;
    if (!WriteBmpRows(image, l, file, error)) return false;
    const std::vector<unsigned char>& icc = image.metadata.icc;
    if (l.v5 && !icc.empty()) return WriteAll(file, icc.data(), icc.size(), error);
    return true;
}
