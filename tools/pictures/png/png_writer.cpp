// png_writer.cpp: PNG out through libpng: grey or colour, with alpha or not, at 8 or 16 bits, the
// metadata chunks first (png_chunks.cpp), then the image data: compressed beforehand by
// libdeflate on several threads where the build has it (png_deflate.h), else by zlib as libpng
// streams the rows.
//
// libpng's errors leave through longjmp (png_codec.h): RunEncode, which sets the jump, holds
// nothing with a destructor; what has one (the texts, the row of 16-bit samples, the compressed
// stream) is made before and freed after, in EncodePng.
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>

#include "pictures/picture_depth.h"
#include "pictures/png/png_codec.h"
#include "pictures/png/png_deflate.h"

namespace {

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

// What RunEncode writes, all made beforehand: the picture, its texts (PngTexts), a row's room for
// 16-bit samples when it has them, and the rows' zlib stream when libdeflate made it (else null).
struct EncodeInput {
    const Image* image;
    const WriteOptions* options;
    const std::vector<png_text>* texts;
    std::uint16_t* wideRow;
    const DeflatedRows* deflated;
};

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

// The rows through libpng's own zlib stream, then the end of the file.
void WriteRows(png_structp png, const EncodeInput& in) {
    const Image& image = *in.image;
    bool wide = !image.wide.empty();
    if (wide && PngNeedsSwap()) png_set_swap(png);
    std::size_t rowSamples = std::size_t(image.width) * image.channels;
    for (int y = 0; y < image.height; ++y) {
        if (wide) {
            for (std::size_t i = 0; i < rowSamples; ++i)
                in.wideRow[i] = Wide16(image, y * rowSamples + i);
            png_write_row(png, reinterpret_cast<png_const_bytep>(in.wideRow));
        } else {
            png_write_row(png, &image.pixels[y * rowSamples]);
        }
        if (y % 64 == 63) in.options->ReportProgress(double(y + 1) / image.height);
    }
    // Every chunk went out with png_write_info: given the info again, libpng would write eXIf a
    // second time after the pixels.
    png_write_end(png, nullptr);
}

bool RunEncode(png_structp png, png_infop info, const EncodeInput& in) {
    if (setjmp(png_jmpbuf(png))) return false;
    static const int kTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                 PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    const Image& image = *in.image;
    bool wide = !image.wide.empty();
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), wide ? 16 : 8, kTypes[image.channels],
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    PutPngMetadata(png, info, image.metadata, *in.texts);
    // zlib's default level, as common tools ship, with the Paeth filter on every row. Choosing
    // among the five filters row by row costs about a fifth of the encoder's time on a 24-MP
    // photograph and picks Paeth on nearly every row of one; the files stay within a few tenths
    // of a percent of ImageMagick's at its defaults (scripts/bench.sh).
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_write_info(png, info);
    if (in.deflated != nullptr) {
        WriteDeflated(png, *in.deflated);
    } else {
        WriteRows(png, in);
    }
    return true;
}

}  // namespace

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
    std::vector<png_text> texts = PngTexts(image.metadata);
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
    EncodeInput in = {&image, &options, &texts, wideRow.data(), stream};
    bool done = RunEncode(png, info, in);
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
