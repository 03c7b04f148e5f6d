// gif_writer.cpp: GIF out through giflib: 8-bit indices with the comments, and an animation's
// frames (or a document's pages) each with its own colour table and delay, after the loop count.
//
// A picture of 256 colours or fewer (255 with transparency) keeps every colour exactly, in the
// order they first appear. One of more is brought to 256 by median cut: the colours, at 5 bits a
// channel, are split box by box (always the box of the most pixels that still holds two colours,
// across its widest channel at the pixel median) and each box's colour is its pixels' mean at 8
// bits; every pixel takes the palette's nearest colour, with no dithering, since a bevel's smooth
// ramps and flat faces come out cleaner (and smaller) without the noise. All integer arithmetic, so
// every build writes the same bytes. GIF's alpha is one bit: a pixel below half opacity is
// transparent, one at or above it opaque.
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "pictures/picture_codec.h"

namespace {

constexpr int kMostColours = 256;
constexpr int kBins = 1 << 15;  // 5 bits a channel

struct Rgb {
    unsigned char r, g, b;
};

struct Palette {
    std::vector<Rgb> colours;
    int transparent = -1;                // the transparent pixels' index, or -1
    std::vector<unsigned char> indices;  // a pixel each
};

bool IsTransparent(const Image& image, std::size_t p) {
    return (image.channels == 2 || image.channels == 4) &&
           image.pixels[p * image.channels + image.channels - 1] < 128;
}

Rgb ColourOf(const Image& image, std::size_t p) {
    const unsigned char* s = &image.pixels[p * image.channels];
    if (image.channels <= 2) return {s[0], s[0], s[0]};
    return {s[0], s[1], s[2]};
}

std::uint32_t Key(Rgb c) {
    return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

int Bin(Rgb c) {
    return (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3);
}

// Every colour exactly, when they fit; false when there are more than room.
bool ExactPalette(const Image& image, int room, Palette* palette) {
    std::unordered_map<std::uint32_t, unsigned char> index;
    std::size_t count = std::size_t(image.width) * image.height;
    palette->indices.resize(count);
    for (std::size_t p = 0; p < count; ++p) {
        if (IsTransparent(image, p)) continue;
        Rgb c = ColourOf(image, p);
        auto found = index.find(Key(c));
        if (found == index.end()) {
            if (int(palette->colours.size()) == room) return false;
            found =
                index.emplace(Key(c), static_cast<unsigned char>(palette->colours.size())).first;
            palette->colours.push_back(c);
        }
        palette->indices[p] = found->second;
    }
    return true;
}

struct Box {
    int lo[3], hi[3];  // bounds in 5-bit channels, inclusive
    std::uint64_t pixels;
};

// The histogram's bins in a box, counted.
struct Histogram {
    std::vector<std::uint32_t> count;
    std::vector<std::uint64_t> sum[3];  // each bin's pixels' channels at 8 bits, added
    Histogram() : count(kBins) {
        for (auto& s : sum)
            s.assign(kBins, 0);
    }
    int At(int r, int g, int b) const { return r << 10 | g << 5 | b; }
};

// Shrinks a box to the bins it holds pixels in, and counts them.
void Fit(const Histogram& h, Box* box) {
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    std::uint64_t pixels = 0;
    for (int r = box->lo[0]; r <= box->hi[0]; ++r)
        for (int g = box->lo[1]; g <= box->hi[1]; ++g)
            for (int b = box->lo[2]; b <= box->hi[2]; ++b) {
                std::uint32_t n = h.count[h.At(r, g, b)];
                if (n == 0) continue;
                pixels += n;
                int v[3] = {r, g, b};
                for (int c = 0; c < 3; ++c) {
                    lo[c] = std::min(lo[c], v[c]);
                    hi[c] = std::max(hi[c], v[c]);
                }
            }
    std::memcpy(box->lo, lo, sizeof lo);
    std::memcpy(box->hi, hi, sizeof hi);
    box->pixels = pixels;
}

// Splits box across its widest channel where half its pixels lie below; false when it holds one
// bin only.
bool Split(const Histogram& h, Box* box, Box* other) {
    int axis = 0;
    for (int c = 1; c < 3; ++c)
        if (box->hi[c] - box->lo[c] > box->hi[axis] - box->lo[axis]) axis = c;
    if (box->hi[axis] == box->lo[axis]) return false;
    std::vector<std::uint64_t> plane(32, 0);
    for (int r = box->lo[0]; r <= box->hi[0]; ++r)
        for (int g = box->lo[1]; g <= box->hi[1]; ++g)
            for (int b = box->lo[2]; b <= box->hi[2]; ++b) {
                int v[3] = {r, g, b};
                plane[v[axis]] += h.count[h.At(r, g, b)];
            }
    // The last plane of the lower half: below the median, and leaving the upper half non-empty.
    std::uint64_t below = 0;
    int cut = box->lo[axis];
    for (int v = box->lo[axis]; v < box->hi[axis]; ++v) {
        below += plane[v];
        cut = v;
        if (below * 2 >= box->pixels) break;
    }
    *other = *box;
    box->hi[axis] = cut;
    other->lo[axis] = cut + 1;
    Fit(h, box);
    Fit(h, other);
    return true;
}

// The opaque pixels' colours in the histogram's bins.
void CountColours(const Image& image, Histogram* h) {
    std::size_t count = std::size_t(image.width) * image.height;
    for (std::size_t p = 0; p < count; ++p) {
        if (IsTransparent(image, p)) continue;
        Rgb c = ColourOf(image, p);
        int bin = Bin(c);
        ++h->count[bin];
        h->sum[0][bin] += c.r;
        h->sum[1][bin] += c.g;
        h->sum[2][bin] += c.b;
    }
}

// The colour space cut into up to room boxes, always the box of the most pixels that still holds
// two colours.
std::vector<Box> CutBoxes(const Histogram& h, int room) {
    std::vector<Box> boxes(1, Box{{0, 0, 0}, {31, 31, 31}, 0});
    Fit(h, &boxes[0]);
    std::vector<bool> whole(1, false);  // a box that holds one bin cannot be split further
    while (int(boxes.size()) < room) {
        int best = -1;
        for (int i = 0; i < int(boxes.size()); ++i)
            if (!whole[i] && (best < 0 || boxes[i].pixels > boxes[best].pixels)) best = i;
        if (best < 0) break;
        Box other;
        if (!Split(h, &boxes[best], &other)) {
            whole[best] = true;
            continue;
        }
        boxes.push_back(other);
        whole.push_back(false);
    }
    return boxes;
}

// Each box's colour, its pixels' mean at 8 bits, into the palette; an empty box gives none.
void BoxColours(const Histogram& h, const std::vector<Box>& boxes, Palette* palette) {
    for (const Box& box : boxes) {
        std::uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    int bin = h.At(r, g, b);
                    n += h.count[bin];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += h.sum[c][bin];
                }
        if (n == 0) continue;
        palette->colours.push_back({static_cast<unsigned char>((sum[0] + n / 2) / n),
                                    static_cast<unsigned char>((sum[1] + n / 2) / n),
                                    static_cast<unsigned char>((sum[2] + n / 2) / n)});
    }
}

// The index of the palette's colour nearest c (the first of those as near).
unsigned char NearestColour(const Palette& palette, Rgb c) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < int(palette.colours.size()); ++i) {
        const Rgb& q = palette.colours[i];
        long dr = long(c.r) - q.r, dg = long(c.g) - q.g, db = long(c.b) - q.b;
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<unsigned char>(best);
}

// Each opaque pixel's nearest colour, remembered in a fixed table of recent colours (a
// photograph has millions of distinct ones, too many to keep them all): a colour not found there
// is looked up again, so every pixel still gets its own nearest.
void MapToPalette(const Image& image, Palette* palette) {
    struct Remembered {
        std::uint32_t key = 0;  // the colour plus one; 0 for an empty slot
        unsigned char index = 0;
    };
    constexpr std::uint32_t kSlots = 1u << 18;
    std::vector<Remembered> nearest(kSlots);
    std::size_t count = std::size_t(image.width) * image.height;
    palette->indices.resize(count);
    for (std::size_t p = 0; p < count; ++p) {
        if (IsTransparent(image, p)) continue;
        Rgb c = ColourOf(image, p);
        std::uint32_t key = Key(c) + 1;
        Remembered& slot = nearest[(key * 2654435761u) >> 14];
        if (slot.key != key) slot = {key, NearestColour(*palette, c)};
        palette->indices[p] = slot.index;
    }
}

void MedianCut(const Image& image, int room, Palette* palette) {
    Histogram h;
    CountColours(image, &h);
    BoxColours(h, CutBoxes(h, room), palette);
    MapToPalette(image, palette);
}

Palette MakePalette(const Image& image) {
    std::size_t count = std::size_t(image.width) * image.height;
    bool anyTransparent = false;
    for (std::size_t p = 0; p < count && !anyTransparent; ++p)
        anyTransparent = IsTransparent(image, p);
    int room = anyTransparent ? kMostColours - 1 : kMostColours;
    Palette palette;
    if (!ExactPalette(image, room, &palette)) {
        palette = Palette();
        MedianCut(image, room, &palette);
    }
    if (anyTransparent) {
        palette.transparent = int(palette.colours.size());
        palette.colours.push_back({0, 0, 0});
        for (std::size_t p = 0; p < count; ++p)
            if (IsTransparent(image, p))
                palette.indices[p] = static_cast<unsigned char>(palette.transparent);
    }
    return palette;
}

int Collect(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<unsigned char>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

ColorMapObject* MapOf(const Palette& palette) {
    int size = 2;  // a colour table holds a power of two colours, two at least
    while (size < int(palette.colours.size()))
        size *= 2;
    std::vector<GifColorType> colours(size, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.colours.size(); ++i)
        colours[i] = {palette.colours[i].r, palette.colours[i].g, palette.colours[i].b};
    return GifMakeMapObject(size, colours.data());
}

// One frame's control block (when it needs one), descriptor and rows; map is its own colour
// table, or null for the screen's.
bool PutFrame(GifFileType* gif, const Image& frame, const Palette& palette, bool animated,
              bool clearAfter, ColorMapObject* map) {
    if (palette.transparent >= 0 || animated) {
        int delay = (frame.delayMs + 5) / 10;  // hundredths of a second
        if (delay > 65535) delay = 65535;
        // A frame is the whole picture, so one that shows through must not show the one before.
        GifByteType control[4] = {
            static_cast<GifByteType>((clearAfter ? 2 << 2
                                      : animated ? 1 << 2
                                                 : 0) |
                                     (palette.transparent >= 0 ? 1 : 0)),
            static_cast<GifByteType>(delay & 0xFF), static_cast<GifByteType>(delay >> 8),
            static_cast<GifByteType>(palette.transparent >= 0 ? palette.transparent : 0)};
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK) return false;
    }
    if (EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, false, map) != GIF_OK) return false;
    std::vector<GifPixelType> row(std::size_t(frame.width));
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(row.data(), &palette.indices[std::size_t(y) * frame.width], row.size());
        if (EGifPutLine(gif, row.data(), frame.width) != GIF_OK) return false;
    }
    return true;
}

// giflib's steps, stopping at the first that fails. A single picture's colours are the screen's
// table; an animation's frames each carry their own, after the loop count.
bool WriteGif(GifFileType* gif, const Image& image, const Palette& palette) {
    bool animated = !image.frames.empty();
    int width = image.width, height = image.height;
    bool showsThrough = palette.transparent >= 0;
    std::vector<Palette> palettes;
    for (const Image& frame : image.frames) {
        width = std::max(width, frame.width);
        height = std::max(height, frame.height);
        palettes.push_back(MakePalette(frame));
        showsThrough = showsThrough || palettes.back().transparent >= 0;
    }
    ColorMapObject* map = MapOf(palette);
    if (map == nullptr) return false;
    EGifSetGifVersion(gif, animated || palette.transparent >= 0 || !image.metadata.texts.empty());
    bool done = EGifPutScreenDesc(gif, width, height, 8, 0, animated ? nullptr : map) == GIF_OK;
    if (done && animated) {
        GifByteType loops[3] = {1, static_cast<GifByteType>(image.loops & 0xFF),
                                static_cast<GifByteType>((image.loops >> 8) & 0xFF)};
        done = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
               EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
               EGifPutExtensionBlock(gif, 3, loops) == GIF_OK &&
               EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    for (const PictureText& text : image.metadata.texts) {
        std::string comment = text.key == "Comment" ? text.value : text.key + ": " + text.value;
        // giflib writes a comment in blocks of 255 bytes; an empty one has none to write.
        if (done && !comment.empty()) done = EGifPutComment(gif, comment.c_str()) == GIF_OK;
    }
    if (done)
        done = PutFrame(gif, image, palette, animated, showsThrough, animated ? map : nullptr);
    GifFreeMapObject(map);
    for (std::size_t i = 0; done && i < image.frames.size(); ++i) {
        ColorMapObject* own = MapOf(palettes[i]);
        done =
            own != nullptr && PutFrame(gif, image.frames[i], palettes[i], true, showsThrough, own);
        GifFreeMapObject(own);
    }
    return done;
}

}  // namespace

bool EncodeGif(const Image& image, const WriteOptions& /*options*/, FILE* file,
               std::string* error) {
    bool fits = image.width <= 65535 && image.height <= 65535;
    for (const Image& frame : image.frames)
        fits = fits && frame.width <= 65535 && frame.height <= 65535;
    if (!fits) {
        *error = "a GIF holds at most 65535 x 65535 pixels";
        return false;
    }
    Palette palette = MakePalette(image);
    std::vector<unsigned char> bytes;
    int code = 0;
    GifFileType* gif = EGifOpen(&bytes, Collect, &code);
    if (gif == nullptr) {
        *error = "the GIF encoder failed: " + std::string(GifErrorString(code));
        return false;
    }
    bool done = WriteGif(gif, image, palette);
    if (!done) code = gif->Error;
    if (EGifCloseFile(gif, &code) != GIF_OK) done = false;
    if (!done) {
        const char* text = GifErrorString(code);
        *error = "the GIF encoder failed: " + std::string(text != nullptr ? text : "unknown fault");
        return false;
    }
    return WriteAll(file, bytes.data(), bytes.size(), error);
}
