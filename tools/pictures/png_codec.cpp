// png_codec.cpp: PNG through libpng (with zlib): every colour type and depth in, 8 or 16 bits
// out, with the profile, EXIF, XMP, text, resolution and colour chunks both ways.
//
// libpng reports errors by calling back, and the callbacks leave through longjmp, so the
// functions that call libpng hold no object with a destructor in the frames it jumps over.
// Everything libpng would only warn about counts as a fault of the file: a checksum that fails in
// any chunk, a datastream that stops short, data after the image. Three flaws other programs
// write are read with a note instead, as libpng's lenient path and ImageMagick read them: a second
// eXIf chunk (dropped before libpng sees it), a profile whose header gives a rendering intent past
// the four there are (the profile is kept), and palette indices past the palette's end (black,
// as libpng expands them).
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pictures/picture_codec.h"
#include "pictures/picture_depth.h"
#include "pictures/picture_read.h"
#include "pictures/png_deflate.h"

// Defined at the end of the file; its faults name it before.
extern const PictureFormat kPngFormat;

namespace {

constexpr char kXmpKey[] = "XML:com.adobe.xmp";
constexpr double kMetresPerInch = 0.0254;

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
// when the number is far past), and a text
// chunk libpng could not take whole (too large once inflated, or its compressed data broken: libpng
// drops the chunk, and the user is told).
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

bool LittleEndian() {
    std::uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

void TakeMetadata(png_structp png, png_infop info, Metadata* meta) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && length > 0) {
        meta->icc.assign(profile, profile + length);
    }
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifLength, &exif) && exifLength > 0) {
        meta->exif.assign(exif, exif + exifLength);
    }
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        std::string key = texts[i].key;
        std::string value(texts[i].text, texts[i].compression >= PNG_ITXT_COMPRESSION_NONE
                                             ? texts[i].itxt_length
                                             : texts[i].text_length);
        if (key == kXmpKey) {
            meta->xmp = value;
        } else {
            bool compressed = texts[i].compression == PNG_TEXT_COMPRESSION_zTXt ||
                              texts[i].compression == PNG_ITXT_COMPRESSION_zTXt;
            meta->texts.push_back({key, value, compressed});
        }
    }
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
        meta->dpiX = x * kMetresPerInch;
        meta->dpiY = y * kMetresPerInch;
    }
    png_fixed_point gamma = 0;
    if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA_fixed(png, info, &gamma)) {
        meta->hasGamma = true;
        meta->gamma = static_cast<std::uint32_t>(gamma);
    }
    png_fixed_point c[8];
    if (png_get_valid(png, info, PNG_INFO_cHRM) &&
        png_get_cHRM_fixed(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7])) {
        meta->hasChromaticities = true;
        for (int i = 0; i < 8; ++i)
            meta->chromaticities[i] = static_cast<std::uint32_t>(c[i]);
    }
    int intent = 0;
    if (png_get_valid(png, info, PNG_INFO_sRGB) && png_get_sRGB(png, info, &intent)) {
        meta->srgbIntent = intent;
    }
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

// The part that calls libpng: no destructors between setjmp and the jumps.
bool RunDecode(png_structp png, png_infop info, const ReadState& state, Image* image,
               DecodeProgress* progress, std::string* fault) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info);
    bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (indexed) {
        png_set_packing(png);  // one index a byte; ExpandPalette turns them into colour
    } else {
        png_set_expand(png);  // grey below 8 bits to 8, tRNS to alpha
    }
    bool wide = depth == 16;
    if (wide && LittleEndian()) png_set_swap(png);
    progress->passes = png_set_interlace_handling(png);
    progress->interlaced = progress->passes > 1;
    png_read_update_info(png, info);
    int channels =
        indexed ? (png_get_valid(png, info, PNG_INFO_tRNS) ? 4 : 3) : png_get_channels(png, info);
    if (!StartPicture(image, static_cast<int>(width), static_cast<int>(height), channels, wide,
                      fault)) {
        return false;
    }
    std::size_t rowSamples = std::size_t(width) * (indexed ? 1 : channels);
    std::size_t lastRowMost = 2 * (png_get_rowbytes(png, info) + 1) + kMostDataAfterRows;
    for (progress->pass = 0; progress->pass < progress->passes; ++progress->pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (progress->pass + 1 == progress->passes && y + 1 == height) {
                std::size_t left = ImageDataAfter(state.data, state.size, state.at);
                if (left > lastRowMost) {
                    *fault = Damaged(kPngFormat, "image data goes on past its last row (" +
                                                     std::to_string(left) +
                                                     " bytes left before it); refused");
                    return false;
                }
            }
            png_bytep row = wide ? reinterpret_cast<png_bytep>(&image->wide[y * rowSamples])
                                 : &image->pixels[y * rowSamples];
            png_read_row(png, row, nullptr);
            progress->rows = static_cast<int>(y + 1);
        }
    }
    png_read_end(png, info);
    TakeMetadata(png, info, &image->metadata);
    if (indexed) progress->pastPalette = ExpandPalette(png, info, image);
    return true;
}

bool PngSize(const unsigned char* data, std::size_t size, int* width, int* height) {
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 |
               std::uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    std::uint32_t w = be32(16), h = be32(20);
    if (w > PNG_UINT_31_MAX || h > PNG_UINT_31_MAX) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool DecodePng(const unsigned char* data, std::size_t size, const ReadRequest&, Image* image,
               std::string* fault) {
    std::vector<unsigned char> mended;
    int exifDropped = DropLaterExif(data, size, &mended);
    if (exifDropped > 0) {
        data = mended.data();
        size = mended.size();
    }
    ReadState state = {data, size, 0, false, {0}, false, false, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, Fail, Warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *fault = "memory short for the PNG decoder";
        return false;
    }
    png_set_read_fn(png, &state, ReadBytes);
    // A checksum that fails is a fault in any chunk, and so is what libpng calls benign, but for
    // the flaws Warn passes over: benign errors come as warnings for it to tell apart.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(png, 1);
    png_set_chunk_malloc_max(png, kMostChunkBytes);
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    DecodeProgress progress = {0, 1, 0, false, -1};
    std::string sizeFault;
    bool done = RunDecode(png, info, state, image, &progress, &sizeFault);
    png_destroy_read_struct(&png, &info, nullptr);
    if (done) {
        image->metadata.notes = state.notes;
        if (!image->wide.empty()) {
            for (std::size_t i = 0; i < image->wide.size(); ++i)
                image->pixels[i] = To8(image->wide[i]);
        }
        if (exifDropped > 0) {
            image->metadata.notes.push_back("holds " + std::to_string(exifDropped + 1) +
                                            " eXIf chunks where PNG allows one; the first is used");
        }
        if (state.oddIntent) {
            image->metadata.notes.push_back(
                "its colour profile (iCCP) gives a rendering intent past the four there are; "
                "the profile is kept as it is");
        }
        if (state.invalidIntent) {
            image->metadata.notes.push_back(
                "its colour profile (iCCP) gives an invalid rendering intent; the profile is left "
                "out");
        }
        if (progress.pastPalette >= 0) {
            image->metadata.notes.push_back("uses palette indices past the palette's " +
                                            std::to_string(progress.pastPalette) +
                                            " colours; those pixels are black");
        }
        return true;
    }
    if (!sizeFault.empty()) {
        *fault = sizeFault;
        return false;
    }
    std::string message = state.message;
    bool short_ = state.ended || message.find("Not enough image data") != std::string::npos;
    if (short_ && image->height > 0) {
        bool allRows = progress.pass >= progress.passes;
        if (allRows) {
            *fault = Damaged(kPngFormat, "ends early after its last row");
        } else if (progress.interlaced) {
            *fault = Damaged(kPngFormat, "ends early in interlace pass " +
                                             std::to_string(progress.pass + 1) + " of 7");
        } else {
            *fault = Damaged(kPngFormat, EndsEarly(progress.rows, image->height));
        }
    } else if (state.ended) {
        *fault = Damaged(kPngFormat, "ends early, before its first row");
    } else {
        *fault = Damaged(kPngFormat, message);
    }
    return false;
}

struct WriteState {
    FILE* file;
    bool failed;
    int error;
    char message[200];
};

void WriteFail(png_structp png, png_const_charp message) {
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// A profile or chunk libpng will not write is left out; the picture is still written.
void IgnoreWarning(png_structp, png_const_charp) {}

void WriteBytes(png_structp png, png_bytep data, png_size_t count) {
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    if (state->failed) return;
    if (std::fwrite(data, 1, count, state->file) != count) {
        state->failed = true;
        state->error = errno;
        png_error(png, "write failed");
    }
}

void FlushNothing(png_structp) {}

void PutMetadata(png_structp png, png_infop info, const Metadata& meta, png_textp texts,
                 int textCount) {
    if (!meta.icc.empty()) {
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, meta.icc.data(),
                     static_cast<png_uint_32>(meta.icc.size()));
    }
    if (!meta.exif.empty()) {
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(meta.exif.size()),
                       const_cast<png_bytep>(meta.exif.data()));
    }
    if (textCount > 0) png_set_text(png, info, texts, textCount);
    if (meta.dpiX > 0 && meta.dpiY > 0) {
        png_set_pHYs(png, info, static_cast<png_uint_32>(meta.dpiX / kMetresPerInch + 0.5),
                     static_cast<png_uint_32>(meta.dpiY / kMetresPerInch + 0.5),
                     PNG_RESOLUTION_METER);
    }
    if (meta.hasGamma) png_set_gAMA_fixed(png, info, static_cast<png_fixed_point>(meta.gamma));
    if (meta.hasChromaticities) {
        const std::uint32_t* c = meta.chromaticities;
        png_set_cHRM_fixed(png, info, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    if (meta.srgbIntent >= 0) png_set_sRGB(png, info, meta.srgbIntent);
}

// The rows as one zlib stream made beforehand (png_deflate.h), written as libpng writes its own:
// chunks of kIdatChunkBytes, the last one shorter, whatever the parts' sizes.
void WriteDeflated(png_structp png, const DeflatedRows& stream) {
    static const png_byte kIdat[5] = "IDAT", kIend[5] = "IEND";
    std::size_t part = 0, at = 0;
    for (std::size_t left = stream.size; left > 0;) {
        std::size_t chunk = std::min(kIdatChunkBytes, left);
        png_write_chunk_start(png, kIdat, static_cast<png_uint_32>(chunk));
        for (std::size_t put = 0; put < chunk;) {
            const std::vector<unsigned char>& bytes = stream.parts[part];
            std::size_t take = std::min(chunk - put, bytes.size() - at);
            if (take > 0) png_write_chunk_data(png, &bytes[at], take);
            put += take;
            at += take;
            if (at == bytes.size()) {
                ++part;
                at = 0;
            }
        }
        png_write_chunk_end(png);
        left -= chunk;
    }
    png_write_chunk(png, kIend, nullptr, 0);
}

bool RunEncode(png_structp png, png_infop info, const Image& image, const WriteOptions& options,
               png_textp texts, int textCount, std::uint16_t* wideRow,
               const DeflatedRows* deflated) {
    if (setjmp(png_jmpbuf(png))) return false;
    static const int kTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                 PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    bool wide = !image.wide.empty();
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), wide ? 16 : 8, kTypes[image.channels],
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    PutMetadata(png, info, image.metadata, texts, textCount);
    // zlib's default level, as common tools ship, with the Paeth filter on every row. Choosing
    // among the five filters row by row costs about a fifth of the encoder's time on a 24-MP
    // photograph and picks Paeth on nearly every row of one; the files stay within a few tenths
    // of a percent of ImageMagick's at its defaults (scripts/bench.sh).
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_write_info(png, info);
    if (deflated != nullptr) {
        WriteDeflated(png, *deflated);
        return true;
    }
    if (wide && LittleEndian()) png_set_swap(png);
    std::size_t rowSamples = std::size_t(image.width) * image.channels;
    for (int y = 0; y < image.height; ++y) {
        if (wide) {
            for (std::size_t i = 0; i < rowSamples; ++i)
                wideRow[i] = Wide16(image, y * rowSamples + i);
            png_write_row(png, reinterpret_cast<png_const_bytep>(wideRow));
        } else {
            png_write_row(png, &image.pixels[y * rowSamples]);
        }
        if (y % 64 == 63) options.ReportProgress(double(y + 1) / image.height);
    }
    // Every chunk went out with png_write_info: given the info again, libpng would write eXIf a
    // second time after the pixels.
    png_write_end(png, nullptr);
    return true;
}

bool EncodePng(const Image& image, const WriteOptions& options, FILE* file, std::string* error) {
    WriteState state = {file, false, 0, {0}};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, WriteFail, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *error = "memory short for the PNG encoder";
        return false;
    }
    png_set_write_fn(png, &state, WriteBytes, FlushNothing);
    // Whatever size is read is written: libpng's own default stops at a million rows.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_benign_errors(png, 1);
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    const Metadata& meta = image.metadata;
    std::vector<png_text> texts;
    // A text that came compressed (zTXt, or a compressed iTXt) goes out compressed: a 7 KB zTXt
    // that inflates to 7 MB stays 7 KB.
    auto addText = [&](const std::string& key, const std::string& value, bool compressed) {
        png_text text = {};
        bool ascii = true;
        for (unsigned char c : value)
            ascii = ascii && c < 0x80;
        if (ascii) {
            text.compression = compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
        } else {
            text.compression = compressed ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE;
        }
        text.key = const_cast<char*>(key.c_str());
        text.text = const_cast<char*>(value.c_str());
        if (ascii) {
            text.text_length = value.size();
        } else {
            text.itxt_length = value.size();
        }
        texts.push_back(text);
    };
    for (const PictureText& t : meta.texts) {
        // A PNG keyword is 1 to 79 bytes.
        if (!t.key.empty() && t.key.size() <= 79) addText(t.key, t.value, t.compressed);
    }
    static const std::string kXmp = kXmpKey;
    if (!meta.xmp.empty()) {
        addText(kXmp, meta.xmp, false);
        texts.back().compression = PNG_ITXT_COMPRESSION_NONE;
        texts.back().itxt_length = meta.xmp.size();
        texts.back().text_length = 0;
    }
    std::vector<std::uint16_t> wideRow(
        image.wide.empty() ? 0 : std::size_t(image.width) * image.channels);
    // Where libdeflate compresses the rows, it does so before libpng writes a byte, outside its
    // jumps. It needs the stream whole and a part's rows a thread beside the picture; where that
    // is short, zlib streams them through libpng as it does elsewhere (a file of other bytes, of
    // the same picture).
    DeflatedRows deflated;
    const DeflatedRows* stream = nullptr;
#ifdef BUTTON_HAVE_LIBDEFLATE
    if (DeflatePngRows(image, options, &deflated)) {
        stream = &deflated;
    } else {
        deflated = DeflatedRows();  // the parts made before memory ran short
    }
#endif
    bool done = RunEncode(png, info, image, options, texts.data(), static_cast<int>(texts.size()),
                          wideRow.data(), stream);
    png_destroy_write_struct(&png, &info);
    if (state.failed) {
        *error = "cannot write: " + ErrnoText(state.error);
        return false;
    }
    if (!done) {
        *error = std::string("the PNG encoder failed: ") + state.message;
        return false;
    }
    return true;
}

bool SniffPng(const unsigned char* data, std::size_t size) {
    return StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8);
}

constexpr FormatExtension kExtensions[] = {{"png", 0, true}};

}  // namespace

const PictureFormat kPngFormat = {
    "PNG",
    "PNG",
    kExtensions,
    sizeof kExtensions / sizeof kExtensions[0],
    SniffPng,
    PngSize,
    DecodePng,
    EncodePng,
    /* grey, alpha, wide, icc, exif, xmp, frames */ {true, true, true, true, true, true, false},
    /* pictures a file, encoder bytes, quality, lossless at 100, keeps blocks,
       media type */
    {0, 1, false, false, false, "image/png"},
};
