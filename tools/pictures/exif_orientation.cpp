// exif_orientation.cpp: the EXIF orientation entry and the eight turns.
#include "pictures/exif_orientation.h"

#include <cstdint>
#include <utility>

namespace {

constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kShort = 3;

// Where the orientation value's two bytes are in the block, or 0 when it has none.
std::size_t OrientationAt(const std::vector<unsigned char>& exif, bool* bigEndian) {
    const std::size_t size = exif.size();
    if (size < 8) return 0;
    bool big = exif[0] == 'M' && exif[1] == 'M';
    bool little = exif[0] == 'I' && exif[1] == 'I';
    if (!big && !little) return 0;
    *bigEndian = big;
    auto u16 = [&](std::size_t at) -> unsigned {
        return big ? unsigned(exif[at]) << 8 | exif[at + 1]
                   : unsigned(exif[at + 1]) << 8 | exif[at];
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return big ? std::uint32_t(u16(at)) << 16 | u16(at + 2)
                   : std::uint32_t(u16(at + 2)) << 16 | u16(at);
    };
    if (u16(2) != 42) return 0;
    std::uint32_t directory = u32(4);
    if (directory > size || size - directory < 2) return 0;
    unsigned count = u16(directory);
    for (unsigned i = 0; i < count; ++i) {
        std::size_t entry = std::size_t(directory) + 2 + std::size_t(i) * 12;
        if (entry + 12 > size) return 0;
        if (u16(entry) == kOrientationTag && u16(entry + 2) == kShort && u32(entry + 4) == 1) {
            return entry + 8;
        }
    }
    return 0;
}

}  // namespace

int ExifOrientation(const std::vector<unsigned char>& exif) {
    bool big = false;
    std::size_t at = OrientationAt(exif, &big);
    if (at == 0) return 0;
    unsigned v =
        big ? unsigned(exif[at]) << 8 | exif[at + 1] : unsigned(exif[at + 1]) << 8 | exif[at];
    return v >= 1 && v <= 8 ? static_cast<int>(v) : 0;
}

void SetExifOrientation(std::vector<unsigned char>* exif, int value) {
    bool big = false;
    std::size_t at = OrientationAt(*exif, &big);
    if (at == 0) return;
    (*exif)[at + (big ? 0 : 1)] = 0;
    (*exif)[at + (big ? 1 : 0)] = static_cast<unsigned char>(value);
}

namespace {

// A pixel's column and row.
struct Spot {
    int x, y;
};

// The stored pixel seen at a spot of the upright picture, for a stored picture of w x h.
Spot SourceOf(int orientation, Spot seen, int w, int h) {
    int x = seen.x, y = seen.y;
    switch (orientation) {
        case 2:  // mirrored left to right
            return {w - 1 - x, y};
        case 3:  // half a turn
            return {w - 1 - x, h - 1 - y};
        case 4:  // mirrored top to bottom
            return {x, h - 1 - y};
        case 5:  // mirrored across the diagonal from the top left
            return {y, x};
        case 6:  // stored a quarter turn anticlockwise: seen turned clockwise
            return {y, h - 1 - x};
        case 7:  // mirrored across the other diagonal
            return {w - 1 - y, h - 1 - x};
        case 8:  // stored a quarter turn clockwise
            return {w - 1 - y, x};
        default:
            return {x, y};
    }
}

template <typename Sample>
Samples<Sample> Turned(const Samples<Sample>& in, int orientation, int w, int h, int channels) {
    bool across = orientation >= 5;
    int outW = across ? h : w, outH = across ? w : h;
    Samples<Sample> out(in.size());
    std::size_t at = 0;
    for (int y = 0; y < outH; ++y) {
        for (int x = 0; x < outW; ++x) {
            Spot source = SourceOf(orientation, {x, y}, w, h);
            const Sample* from = &in[(std::size_t(source.y) * w + source.x) * channels];
            for (int c = 0; c < channels; ++c)
                out[at++] = from[c];
        }
    }
    return out;
}

}  // namespace

void TurnUpright(Image* image) {
    Metadata& meta = image->metadata;
    int orientation = meta.orientation;
    if (orientation >= 2 && orientation <= 8) {
        int w = image->width, h = image->height;
        image->pixels = Turned(image->pixels, orientation, w, h, image->channels);
        if (!image->wide.empty()) {
            image->wide = Turned(image->wide, orientation, w, h, image->channels);
        }
        if (orientation >= 5) {
            std::swap(image->width, image->height);
            std::swap(meta.dpiX, meta.dpiY);
        }
        image->kept.turn = orientation;
    }
    if (meta.orientation != 0) meta.orientation = 1;
    SetExifOrientation(&meta.exif, 1);
}
