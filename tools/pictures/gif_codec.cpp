// gif_codec.cpp: GIF through giflib: the first frame, on the logical screen (the writer is in
// gif_writer.cpp).
//
// The frame is placed at its offset on the screen (clipped to it, as viewers show it); what it
// does not cover is transparent black, and its transparent index keeps its colour with no
// opacity. A picture with no transparent pixel is colour alone, three channels; one with any has
// an alpha channel. The screen's size is the picture's, so the size read from the header is the
// decoded one; a screen of no size takes the frame's extent. Comments become "Comment" texts.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pictures/picture_codec.h"
#include "pictures/picture_read.h"

// Defined at the end of the file; its faults name it before.
extern const PictureFormat kGifFormat;

namespace {

struct Source {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
    bool ended;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int count) {
    auto* source = static_cast<Source*>(gif->UserData);
    std::size_t n = std::min<std::size_t>(std::size_t(count), source->size - source->at);
    if (n < std::size_t(count)) source->ended = true;
    std::memcpy(out, source->data + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

struct Frame {
    int left, top, width, height;
};

// The first frame's place, walking the blocks before it; false when the bytes end first.
bool FirstFrame(const unsigned char* d, std::size_t size, Frame* frame) {
    if (size < 13) return false;
    std::size_t at = 13;
    if (d[10] & 0x80) at += 3u << ((d[10] & 7) + 1);
    while (at < size) {
        if (d[at] == 0x2C) {
            if (at + 9 > size) return false;
            frame->left = d[at + 1] | d[at + 2] << 8;
            frame->top = d[at + 3] | d[at + 4] << 8;
            frame->width = d[at + 5] | d[at + 6] << 8;
            frame->height = d[at + 7] | d[at + 8] << 8;
            return true;
        }
        if (d[at] != 0x21 || at + 2 > size) return false;
        at += 2;
        while (at < size && d[at] != 0)
            at += 1 + d[at];
        ++at;
    }
    return false;
}

// How many frames the file holds, walking its blocks to the trailer or to where they stop making
// sense (the first frame has been read by then, so a flaw after it only shortens the count).
int CountFrames(const unsigned char* d, std::size_t size) {
    if (size < 13) return 0;
    std::size_t at = 13;
    if (d[10] & 0x80) at += 3u << ((d[10] & 7) + 1);
    int frames = 0;
    // Skips a run of sub-blocks, through its empty one.
    auto skipBlocks = [&]() {
        while (at < size && d[at] != 0)
            at += 1 + d[at];
        ++at;
    };
    while (at < size && d[at] != 0x3B) {
        if (d[at] == 0x2C) {
            if (at + 10 > size) break;
            ++frames;
            int flags = d[at + 9];
            at += 10;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            ++at;  // the LZW code size
            skipBlocks();
        } else if (d[at] == 0x21) {
            at += 2;
            skipBlocks();
        } else {
            break;
        }
    }
    return frames;
}

bool ScreenSize(const unsigned char* d, std::size_t size, int* width, int* height) {
    if (size < 13) return false;
    int w = d[6] | d[7] << 8, h = d[8] | d[9] << 8;
    if (w == 0 || h == 0) {
        Frame frame;
        if (!FirstFrame(d, size, &frame)) return false;
        w = frame.left + frame.width;
        h = frame.top + frame.height;
    }
    *width = w;
    *height = h;
    return true;
}

std::string GifFault(const GifFileType* gif, const Source& source, int rows, int height) {
    if (source.ended || gif->Error == D_GIF_ERR_READ_FAILED) {
        if (rows >= 0) return Damaged(kGifFormat, EndsEarly(rows, height));
        return Damaged(kGifFormat, "ends early, before its first frame");
    }
    const char* text = GifErrorString(gif->Error);
    return Damaged(kGifFormat, text != nullptr ? text : "unknown fault");
}

// One frame pixel's colour index into the picture's RGBA pixel: an index past the table's end is
// black, as the format's readers agree; the transparent index keeps its colour, with no opacity.
void ColourPixel(int index, const ColorMapObject& map, int transparent, unsigned char* out) {
    out[0] = out[1] = out[2] = 0;
    if (index < map.ColorCount) {
        out[0] = map.Colors[index].Red;
        out[1] = map.Colors[index].Green;
        out[2] = map.Colors[index].Blue;
    }
    out[3] = index == transparent ? 0 : 255;
}

// Reads the first frame's rows, in display order, straight into the picture's RGBA pixels, which
// start transparent black where the frame does not reach. Rows and columns outside the screen are
// read and dropped, so a frame larger than the screen costs no memory, and nothing but the
// picture itself is as large as the screen. rows counts the rows done; *anyTransparent says
// whether a pixel was left transparent.
bool ReadFrame(GifFileType* gif, const ColorMapObject& map, int transparent, Image* image,
               int* rows, bool* anyTransparent) {
    const GifImageDesc& desc = gif->Image;
    int width = image->width, height = image->height;
    std::memset(image->pixels.data(), 0, image->pixels.size());
    *anyTransparent = desc.Left > 0 || desc.Top > 0 || desc.Left + desc.Width < width ||
                      desc.Top + desc.Height < height;
    std::vector<GifByteType> line(std::size_t(desc.Width) + 1);
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    int passes = desc.Interlace ? 4 : 1;
    *rows = 0;
    for (int pass = 0; pass < passes; ++pass) {
        int start = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
        for (int y = start; y < desc.Height; y += step) {
            if (desc.Width > 0 && DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) {
                return false;
            }
            ++*rows;
            int sy = desc.Top + y;
            if (sy >= height) continue;
            unsigned char* row = &image->pixels[(std::size_t(sy) * width + desc.Left) * 4];
            for (int x = 0; x < desc.Width && desc.Left + x < width; ++x) {
                ColourPixel(line[x], map, transparent, row + 4 * x);
                *anyTransparent = *anyTransparent || line[x] == transparent;
            }
        }
    }
    return true;
}

bool GifSize(const unsigned char* data, std::size_t size, int* width, int* height) {
    return ScreenSize(data, size, width, height);
}

// What the extension blocks before a frame say: its transparent index, delay and disposal (the
// last graphic control's), the comments, and the animation's loop count.
struct Extensions {
    int transparent = -1;
    int delayMs = 0;
    int disposal = 0;  // 2: the frame's place is cleared after it, 3: what was there put back
    int loops = 0;
    std::vector<PictureText> comments;
};

// One extension record, its blocks to the end; false when giflib fails to read them.
bool ReadExtension(GifFileType* gif, Extensions* extensions) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    std::string comment;
    bool netscape = false;
    while (block != nullptr) {
        if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4) {
            extensions->transparent = (block[1] & 1) ? block[4] : -1;
            extensions->disposal = (block[1] >> 2) & 7;
            extensions->delayMs = (block[2] | block[3] << 8) * 10;
        } else if (code == COMMENT_EXT_FUNC_CODE) {
            comment.append(reinterpret_cast<const char*>(block + 1), block[0]);
        } else if (code == APPLICATION_EXT_FUNC_CODE) {
            if (netscape && block[0] >= 3 && block[1] == 1) {
                extensions->loops = block[2] | block[3] << 8;
            }
            netscape = block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
        }
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE) code = 0;  // only its first block counts
    }
    if (code == COMMENT_EXT_FUNC_CODE) extensions->comments.push_back({"Comment", comment});
    return true;
}

// A picture with no transparent pixel is colour alone.
void DropAlpha(Image* image) {
    std::size_t count = std::size_t(image->width) * image->height;
    for (std::size_t i = 0; i < count; ++i)
        std::memmove(&image->pixels[i * 3], &image->pixels[i * 4], 3);
    image->pixels.resize(count * 3);
    image->channels = 3;
}

// The first frame, whose descriptor comes next, on the logical screen. false with failure set
// when the frame cannot be taken, or empty when giflib failed (GifFault then says why); rows
// counts the frame's rows read.
bool ReadFirstFrame(GifFileType* gif, const Extensions& extensions, Image* image, int* rows,
                    std::string* failure) {
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& desc = gif->Image;
    bool screenSized = gif->SWidth > 0 && gif->SHeight > 0;
    int width = screenSized ? gif->SWidth : desc.Left + desc.Width;
    int height = screenSized ? gif->SHeight : desc.Top + desc.Height;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr) {
        *failure = Damaged(kGifFormat, "its first frame has no colour table");
        return false;
    }
    if (!StartPicture(image, width, height, 4, false, failure)) return false;
    *rows = 0;
    bool anyTransparent = false;
    if (!ReadFrame(gif, *map, extensions.transparent, image, rows, &anyTransparent)) return false;
    if (!anyTransparent) DropAlpha(image);
    return true;
}

// An animation read on past its first frame: the canvas the frames so far left, what a frame
// that asks for its place to be put back saved of it, the frame before's place and disposal, the
// extensions read since it, the layer of the screen's size each frame is read onto (transparent
// where the frame does not reach, or gives its transparent index), and what the notes count. The
// steps: StartAnimation; for each frame ReadNextFrame (DisposePrevious, AddFrame); then
// SettleChannels.
struct Animation {
    Image* image;
    std::size_t count;  // the screen's pixels
    std::vector<unsigned char> canvas, saved;
    GifImageDesc previous;
    int disposal;
    Extensions extensions;
    std::size_t bytes;  // what the frames kept take
    int dropped, uncoloured;
    Image layer;
};

// The canvas from the first frame, already read into image; false when memory is short.
bool StartAnimation(GifFileType* gif, const Extensions& first, Image* image, Animation* a) {
    a->image = image;
    a->count = std::size_t(image->width) * image->height;
    a->canvas.resize(a->count * 4);
    for (std::size_t i = 0; i < a->count; ++i) {
        const unsigned char* p = &image->pixels[i * image->channels];
        std::memcpy(&a->canvas[i * 4], p, 3);
        a->canvas[i * 4 + 3] = image->channels == 4 ? p[3] : 255;
    }
    image->delayMs = first.delayMs;
    image->loops = first.loops;
    a->previous = gif->Image;
    a->disposal = first.disposal;
    if (a->disposal == 3) a->saved.assign(a->canvas.size(), 0);  // before the first: transparent
    a->bytes = a->canvas.size();
    a->dropped = a->uncoloured = 0;
    std::string unused;
    return StartPicture(&a->layer, image->width, image->height, 4, false, &unused);
}

// The frame before goes as it asked: its place cleared, or what was there put back.
void DisposePrevious(Animation* a) {
    if (a->disposal != 2 && !(a->disposal == 3 && !a->saved.empty())) return;
    const GifImageDesc& previous = a->previous;
    const Image& image = *a->image;
    for (int y = previous.Top; y < previous.Top + previous.Height && y < image.height; ++y)
        for (int x = previous.Left; x < previous.Left + previous.Width && x < image.width; ++x) {
            std::size_t at = (std::size_t(y) * image.width + x) * 4;
            for (int c = 0; c < 4; ++c)
                a->canvas[at + c] = a->disposal == 2 ? 0 : a->saved[at + c];
        }
}

// The layer laid over the canvas, and the canvas kept as the frame; false when memory is short.
bool AddFrame(Animation* a, const GifImageDesc& desc) {
    if (a->extensions.disposal == 3) a->saved = a->canvas;
    for (std::size_t i = 0; i < a->count; ++i) {
        if (a->layer.pixels[i * 4 + 3] == 255)
            std::memcpy(&a->canvas[i * 4], &a->layer.pixels[i * 4], 4);
    }
    Image frame;
    std::string unused;
    if (!StartPicture(&frame, a->image->width, a->image->height, 4, false, &unused)) return false;
    std::memcpy(frame.pixels.data(), a->canvas.data(), a->canvas.size());
    frame.delayMs = a->extensions.delayMs;
    a->image->frames.push_back(std::move(frame));
    a->bytes += a->canvas.size();
    a->previous = desc;
    a->disposal = a->extensions.disposal;
    a->extensions = Extensions();
    return true;
}

// The frame whose descriptor comes next, read onto the layer and, unless it is left out, laid
// over the canvas; false when giflib fails.
bool ReadNextFrame(GifFileType* gif, Animation* a, int* rows) {
    static const ColorMapObject kNoColours = {};
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    bool anyTransparent = false;
    if (!ReadFrame(gif, map != nullptr ? *map : kNoColours, a->extensions.transparent, &a->layer,
                   rows, &anyTransparent)) {
        return false;
    }
    if (map == nullptr) ++a->uncoloured;
    if (map == nullptr || a->bytes + a->canvas.size() > kFramesMostBytes) {
        a->dropped += map != nullptr;
        a->extensions = Extensions();
        return true;
    }
    DisposePrevious(a);
    return AddFrame(a, desc);
}

// One channel count for all: colour alone only where no frame shows through anywhere.
void SettleChannels(Image* image, std::size_t count) {
    bool opaque = image->channels == 3;
    for (const Image& frame : image->frames)
        for (std::size_t i = 0; opaque && i < count; ++i)
            opaque = frame.pixels[i * 4 + 3] == 255;
    if (opaque) {
        for (Image& frame : image->frames)
            DropAlpha(&frame);
    } else if (image->channels == 3) {
        image->pixels.resize(count * 4);
        image->channels = 4;
        for (std::size_t i = count; i-- > 0;) {
            std::memmove(&image->pixels[i * 4], &image->pixels[i * 3], 3);
            image->pixels[i * 4 + 3] = 255;
        }
    }
}

// An animation's frames as they are seen: each drawn on the canvas the earlier ones left, after
// the one before is disposed of as it asks. The first frame, already read into image, starts the
// canvas. Frames past kFramesMostBytes, and those with no colour table, are left out with a note.
// false when giflib fails.
bool ReadLaterFrames(GifFileType* gif, Extensions first, Image* image, int* rows) {
    Animation a;
    if (!StartAnimation(gif, first, image, &a)) return false;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!ReadExtension(gif, &a.extensions)) return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || !ReadNextFrame(gif, &a, rows)) return false;
    }
    SettleChannels(image, a.count);
    if (a.dropped > 0) image->metadata.notes.push_back(LeftOutNote(a.dropped, "frames"));
    if (a.uncoloured > 0) {
        image->metadata.notes.push_back(std::to_string(a.uncoloured) +
                                        " of its frames have no colour table and are left out");
    }
    return true;
}

bool DecodeGif(const unsigned char* data, std::size_t size, const ReadRequest& request,
               Image* image, std::string* fault) {
    Source source = {data, size, 0, false};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadBytes, &error);
    if (gif == nullptr) {
        const char* text = GifErrorString(error);
        *fault = Damaged(kGifFormat, source.ended ? "ends early, in its header"
                                     : text       ? text
                                                  : "unknown fault");
        return false;
    }
    Extensions extensions;
    bool done = false;
    int rows = -1;
    std::string failure;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) break;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!ReadExtension(gif, &extensions)) break;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            done = ReadFirstFrame(gif, extensions, image, &rows, &failure);
            if (done && request.frames) {
                done = ReadLaterFrames(gif, extensions, image, &rows);
                if (!done) *image = Image();
            }
            break;
        } else {
            // The trailer, or a block the format does not have, before any frame.
            failure = Damaged(kGifFormat, "it has no frame");
            break;
        }
    }
    if (!done && failure.empty()) failure = GifFault(gif, source, rows, gif->Image.Height);
    DGifCloseFile(gif, &error);
    if (!done) {
        *fault = failure;
        return false;
    }
    image->metadata.texts = extensions.comments;
    int frames = CountFrames(data, size);
    if (frames > 1 && !request.frames)
        image->metadata.notes.push_back(FirstOnlyNote(frames, "frames"));
    return true;
}

bool SniffGif(const unsigned char* data, std::size_t size) {
    return StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6);
}

constexpr FormatExtension kExtensions[] = {{"gif", 0, true}};

}  // namespace

bool EncodeGif(const Image& image, const WriteOptions& options, FILE* file, std::string* error);

const PictureFormat kGifFormat = {
    "GIF",
    "GIF",
    kExtensions,
    sizeof kExtensions / sizeof kExtensions[0],
    SniffGif,
    GifSize,
    DecodeGif,
    EncodeGif,
    /* grey, alpha, wide, icc, exif, xmp, frames */ {false, true, false, false, false, false, true},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {0, 1, false, false, false, "image/gif"},
};
