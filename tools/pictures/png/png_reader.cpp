// png_reader.cpp: PNG in through libpng (with zlib): every colour type and depth, into 8 bits or
// 16, with the chunks of metadata png_chunks.cpp takes.
//
// libpng's errors leave through longjmp (png_codec.h): RunDecode, which sets the jump, and the
// steps it calls hold nothing with a destructor across a call to libpng. Everything libpng would
// only warn about counts as a fault of the file: a checksum that fails in any chunk, a datastream
// that stops short, data after the image. Three flaws other programs write are read with a note
// instead, as libpng's lenient path and ImageMagick read them: a second eXIf chunk (dropped before
// libpng sees it), a profile whose header gives a rendering intent past the four there are (the
// profile is kept), and palette indices past the palette's end (black, as libpng expands them).
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>

#include "pictures/picture_depth.h"
#include "pictures/picture_read.h"
#include "pictures/png/png_codec.h"

namespace {

// A text chunk (and any other) may take at most this many bytes once inflated: libpng's own
// default, set here so that it is this program's documented limit. A text chunk past it is
// dropped with a note, the picture still read; other chunks past it are faults.
constexpr png_alloc_size_t kMostChunkBytes = 8000000;

struct ReadState {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
    bool ended;          // the reader asked for bytes past the end of the file
    char message[200];   // libpng's error or warning
    bool oddIntent;      // the profile gives a rendering intent past the four there are
    bool invalidIntent;  // and one so far past that libpng drops the profile
    std::vector<std::string> notes;
};

void Fail(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// libpng's benign errors arrive here as warnings; they are faults, but for the flaws libpng
// passes over: an index past the palette (ExpandPalette's note says so), a profile's rendering
// intent past the four there are (libpng then keeps the profile, as ImageMagick does, or drops it
// when the number is far past), and a text chunk libpng could not take whole (too large once
// inflated, or its compressed data broken: libpng drops the chunk, and the user is told).
void Warn(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    if (std::strstr(message, "iCCP") != nullptr &&
        std::strstr(message, "intent outside defined range") != nullptr) {
        state->oddIntent = true;
        return;
    }
    // An intent in the high bytes (scikit-image's page.png) libpng does not take at all: the
    // profile is dropped, as ImageMagick drops it, and the picture read without it.
    if (std::strstr(message, "iCCP") != nullptr &&
        std::strstr(message, "invalid rendering intent") != nullptr) {
        state->invalidIntent = true;
        return;
    }
    // libpng 1.6.48 (Debian 13) reports what ExpandPalette finds and notes itself.
    if (std::strstr(message, "palette index exceeding num_palette") != nullptr) return;
    for (const char* chunk : {"tEXt: ", "zTXt: ", "iTXt: "}) {
        if (std::strncmp(message, chunk, 6) == 0) {
            std::string text = message;
            state->notes.push_back("a " + text.substr(0, 4) + " text chunk was left out (" +
                                   text.substr(6) + "; the most a chunk may take is " +
                                   std::to_string(kMostChunkBytes) + " bytes)");
            return;
        }
    }
    // Nothing with a destructor may be alive here: Fail leaves through longjmp.
    Fail(png, message);
}

std::uint32_t Be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The file without its eXIf chunks after the first, into *kept; how many were left out (0: the
// file is as it was and kept is untouched). A chunk is its length, type, data and checksum, so
// leaving one out keeps every other chunk whole. A file that ends inside a chunk is left to
// libpng to refuse.
int DropLaterExif(const unsigned char* data, std::size_t size, std::vector<unsigned char>* kept) {
    std::vector<std::size_t> later;  // where each eXIf after the first starts
    bool seen = false;
    std::size_t at = 8;
    while (size - at >= 12) {
        std::uint32_t length = Be32(data + at);
        if (length > PNG_UINT_31_MAX || length > size - at - 12) break;
        if (std::memcmp(data + at + 4, "eXIf", 4) == 0) {
            if (seen) later.push_back(at);
            seen = true;
        }
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
        at += 12 + length;
    }
    if (later.empty()) return 0;
    kept->reserve(size);
    std::size_t from = 0;
    for (std::size_t start : later) {
        kept->insert(kept->end(), data + from, data + start);
        from = start + 12 + Be32(data + start);
    }
    kept->insert(kept->end(), data + from, data + size);
    return static_cast<int>(later.size());
}

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (count > state->size - state->at) {
        state->ended = true;
        png_error(png, "the file ends");
    }
    std::memcpy(out, state->data + state->at, count);
    state->at += count;
}

// Before the last row is read, what is left of the image data is that row's own (at most its
// bytes and the stored blocks' framing, about 1 in 13000) and the end of the zlib stream. More is
// data no row needs, which libpng would inflate to nothing as it finishes the last row (4 MB of
// it inflated to 4 GiB and took 13 s); it is refused at once instead.
constexpr std::size_t kMostDataAfterRows = 64 << 10;

// The IDAT bytes in the file from at on, walking the chunks from the signature.
std::size_t ImageDataAfter(const unsigned char* data, std::size_t size, std::size_t at) {
    std::size_t left = 0, chunk = 8;
    while (chunk + 12 <= size) {
        std::size_t length = std::size_t(data[chunk]) << 24 | std::size_t(data[chunk + 1]) << 16 |
                             std::size_t(data[chunk + 2]) << 8 | data[chunk + 3];
        std::size_t start = chunk + 8, end = start + std::min(length, size - start);
        if (std::memcmp(data + chunk + 4, "IDAT", 4) == 0 && end > at) {
            left += end - std::max(start, at);
        }
        if (length > size - start) break;
        chunk = start + length + 4;
    }
    return left;
}

struct DecodeProgress {
    int pass;
    int passes;
    int rows;
    bool interlaced;
    int pastPalette;  // the palette's size when an index past it is used, else -1
};

// A palette picture's indices, one a byte at the start of pixels, turned into colour (and alpha
// where the file gives tRNS) in place, from the last pixel back so no index is overwritten before
// it is read. An index past the palette is black (and opaque), as libpng expands it; libpng's own
// check of indices misses them in 8-bit pictures, hence the expansion here. The palette's size
// when such an index is found, else -1.
int ExpandPalette(png_structp png, png_infop info, Image* image) {
    png_colorp palette = nullptr;
    int colours = 0;
    png_get_PLTE(png, info, &palette, &colours);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p unused = nullptr;
    if (image->channels == 4) png_get_tRNS(png, info, &alphas, &alphaCount, &unused);
    int past = -1;
    std::size_t channels = std::size_t(image->channels);
    unsigned char* pixels = image->pixels.data();
    for (std::size_t p = std::size_t(image->width) * std::size_t(image->height); p-- > 0;) {
        int index = pixels[p];
        unsigned char* out = pixels + p * channels;
        if (index < colours) {
            out[0] = palette[index].red;
            out[1] = palette[index].green;
            out[2] = palette[index].blue;
        } else {
            out[0] = out[1] = out[2] = 0;
            past = colours;
        }
        if (channels == 4) out[3] = index < alphaCount ? alphas[index] : 255;
    }
    return past;
}

// How libpng gives the rows, from the header: palette indices one a byte (ExpandPalette turns
// them into colour), every other kind at 8 bits or 16, with tRNS as alpha.
struct RowLayout {
    png_uint_32 width;
    png_uint_32 height;
    int channels;  // of the picture, once the palette is expanded
    bool indexed;
    bool wide;
};

// One read: libpng's structs, what its callbacks found and how far the rows got. The steps, in
// order: StartRead; RunDecode (SetUpRows, ReadRows); then FinishPicture, or ReadFault for what
// went wrong.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadState state;
    DecodeProgress progress = {0, 1, 0, false, -1};
};

// libpng's structs, told to read from the state's bytes as this program reads every PNG; false
// with the fault when memory is short.
bool StartRead(PngRead* read, std::string* fault) {
    read->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read->state, Fail, Warn);
    read->info = read->png ? png_create_info_struct(read->png) : nullptr;
    png_structp png = read->png;
    if (read->info == nullptr) {
        png_destroy_read_struct(&read->png, nullptr, nullptr);
        *fault = "memory short for the PNG decoder";
        return false;
    }
    png_set_read_fn(png, &read->state, ReadBytes);
    // A checksum that fails is a fault in any chunk, and so is what libpng calls benign, but for
    // the flaws Warn passes over: benign errors come as warnings for it to tell apart.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(png, 1);
    png_set_chunk_malloc_max(png, kMostChunkBytes);
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    return true;
}

// The header read, and libpng told how to give the rows.
RowLayout SetUpRows(png_structp png, png_infop info, DecodeProgress* progress) {
    png_read_info(png, info);
    RowLayout l;
    l.width = png_get_image_width(png, info);
    l.height = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info);
    l.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (l.indexed) {
        png_set_packing(png);  // one index a byte; ExpandPalette turns them into colour
    } else {
        png_set_expand(png);  // grey below 8 bits to 8, tRNS to alpha
    }
    l.wide = depth == 16;
    if (l.wide && PngNeedsSwap()) png_set_swap(png);
    progress->passes = png_set_interlace_handling(png);
    progress->interlaced = progress->passes > 1;
    png_read_update_info(png, info);
    l.channels =
        l.indexed ? (png_get_valid(png, info, PNG_INFO_tRNS) ? 4 : 3) : png_get_channels(png, info);
    return l;
}

// Every pass's rows into the picture; false with the fault when image data goes on too far past
// the last row.
bool ReadRows(PngRead* read, const RowLayout& l, Image* image, std::string* fault) {
    png_structp png = read->png;
    DecodeProgress* progress = &read->progress;
    const ReadState& state = read->state;
    std::size_t rowSamples = std::size_t(l.width) * (l.indexed ? 1 : l.channels);
    std::size_t lastRowMost = 2 * (png_get_rowbytes(png, read->info) + 1) + kMostDataAfterRows;
    for (progress->pass = 0; progress->pass < progress->passes; ++progress->pass) {
        for (png_uint_32 y = 0; y < l.height; ++y) {
            if (progress->pass + 1 == progress->passes && y + 1 == l.height) {
                std::size_t left = ImageDataAfter(state.data, state.size, state.at);
                if (left > lastRowMost) {
                    *fault = Damaged(kPngFormat, "image data goes on past its last row (" +
                                                     std::to_string(left) +
                                                     " bytes left before it); refused");
                    return false;
                }
            }
            png_bytep row = l.wide ? reinterpret_cast<png_bytep>(&image->wide[y * rowSamples])
                                   : &image->pixels[y * rowSamples];
            png_read_row(png, row, nullptr);
            progress->rows = static_cast<int>(y + 1);
        }
    }
    return true;
}

// The part that calls libpng: no destructors between setjmp and the jumps.
bool RunDecode(PngRead* read, Image* image, std::string* fault) {
    png_structp png = read->png;
    png_infop info = read->info;
    if (setjmp(png_jmpbuf(png))) return false;
    RowLayout l = SetUpRows(png, info, &read->progress);
    if (!StartPicture(image, static_cast<int>(l.width), static_cast<int>(l.height), l.channels,
                      l.wide, fault)) {
        return false;
    }
    if (!ReadRows(read, l, image, fault)) return false;
    png_read_end(png, info);
    TakePngMetadata(png, info, &image->metadata);
    if (l.indexed) read->progress.pastPalette = ExpandPalette(png, info, image);
    return true;
}

// A picture read whole: its 8-bit samples from the 16-bit ones, and the notes of what was read
// past.
void FinishPicture(const PngRead& read, int exifDropped, Image* image) {
    const ReadState& state = read.state;
    std::vector<std::string>& notes = image->metadata.notes;
    notes = state.notes;
    if (!image->wide.empty()) {
        for (std::size_t i = 0; i < image->wide.size(); ++i)
            image->pixels[i] = To8(image->wide[i]);
    }
    if (exifDropped > 0) {
        notes.push_back("holds " + std::to_string(exifDropped + 1) +
                        " eXIf chunks where PNG allows one; the first is used");
    }
    if (state.oddIntent) {
        notes.push_back(
            "its colour profile (iCCP) gives a rendering intent past the four there are; "
            "the profile is kept as it is");
    }
    if (state.invalidIntent) {
        notes.push_back(
            "its colour profile (iCCP) gives an invalid rendering intent; the profile is left "
            "out");
    }
    if (read.progress.pastPalette >= 0) {
        notes.push_back("uses palette indices past the palette's " +
                        std::to_string(read.progress.pastPalette) +
                        " colours; those pixels are black");
    }
}

// What libpng's failure says of the file: where it ends early, or libpng's own words.
std::string ReadFault(const PngRead& read, const Image& image) {
    const ReadState& state = read.state;
    const DecodeProgress& progress = read.progress;
    std::string message = state.message;
    bool short_ = state.ended || message.find("Not enough image data") != std::string::npos;
    if (short_ && image.height > 0) {
        bool allRows = progress.pass >= progress.passes;
        if (allRows) return Damaged(kPngFormat, "ends early after its last row");
        if (progress.interlaced) {
            return Damaged(kPngFormat, "ends early in interlace pass " +
                                           std::to_string(progress.pass + 1) + " of 7");
        }
        return Damaged(kPngFormat, EndsEarly(progress.rows, image.height));
    }
    if (state.ended) return Damaged(kPngFormat, "ends early, before its first row");
    return Damaged(kPngFormat, message);
}

}  // namespace

bool DecodePng(const unsigned char* data, std::size_t size, const ReadRequest&, Image* image,
               std::string* fault) {
    std::vector<unsigned char> mended;
    int exifDropped = DropLaterExif(data, size, &mended);
    if (exifDropped > 0) {
        data = mended.data();
        size = mended.size();
    }
    PngRead read;
    read.state = {data, size, 0, false, {0}, false, false, {}};
    if (!StartRead(&read, fault)) return false;
    std::string sizeFault;
    bool done = RunDecode(&read, image, &sizeFault);
    png_destroy_read_struct(&read.png, &read.info, nullptr);
    if (done) {
        FinishPicture(read, exifDropped, image);
        return true;
    }
    *fault = sizeFault.empty() ? ReadFault(read, *image) : sizeFault;
    return false;
}
