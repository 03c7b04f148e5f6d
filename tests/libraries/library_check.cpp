// Runs each outside library of the host once on a small made-up picture, in memory: what is
// lossless must come back exact, and each encoder's output is printed as a size and a hash.
// Built for every target, so the lines of the native, Windows and WebAssembly programs can be
// compared: the same library versions must give the same bytes everywhere.
// Exits 1 if a library fails or a lossless round trip differs.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <libdeflate.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <zlib.h>
#ifdef BUTTON_HAVE_HEIF
#include <libheif/heif.h>

#include "heif_samples.h"
#endif
#ifdef BUTTON_HAVE_JXL
#include <jxl/decode.h>
#include <jxl/encode.h>
#endif

namespace {

using Bytes = std::vector<unsigned char>;

// Neither side is a multiple of 8, so block coders meet partial blocks at the right and bottom
// edges: 61 is 7 * 8 + 5 and 37 is 4 * 8 + 5. MakePicture's byte ranges and CheckGif's 64 grey
// levels depend on these sizes staying small.
constexpr int kWidth = 61;
constexpr int kHeight = 37;
// Raised by Report, Fail and CheckHeif, and read by main for the verdict. One check can raise it
// more than once, so it tells failed from passed, not how many libraries failed.
int failures = 0;

// A picture with smooth runs, edges and noise, so that every coder has work to do.
Bytes MakePicture() {
    Bytes rgb(kWidth * kHeight * 3);
    // A fixed seed, advanced once per pixel in row order. Another seed or loop order changes the
    // blue channel, and with it the printed hashes.
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Unsigned 32-bit arithmetic wraps modulo 2^32 by definition, so the sequence is the
            // same on each target.
            noise = noise * 1103515245u + 12345u;
            unsigned char* p = &rgb[(y * kWidth + x) * 3];
            // At most 60 * 4 = 240, so it fits a byte. CheckGif divides by 4 and gets x back
            // without loss.
            p[0] = static_cast<unsigned char>(x * 4);
            // A checkerboard of 8 x 8 squares: x = 8, y = 0 gives 1 + 0, odd, so 220; x = 8, y = 8
            // gives 1 + 1, even, so 30.
            p[1] = static_cast<unsigned char>((x / 8 + y / 8) % 2 ? 220 : 30);
            // A vertical ramp plus 0 to 15 of noise from bits 16 to 19 of the generator. The
            // largest value is 36 * 6 + 15 = 231, so the byte does not wrap.
            p[2] = static_cast<unsigned char>(y * 6 + ((noise >> 16) & 15));
        }
    }
    return rgb;
}

// 32-bit FNV-1a: each byte is mixed in before the multiplication, and the product wraps modulo
// 2^32. Empty input returns the start value, printed as 811c9dc5.
uint32_t Fnv(const unsigned char* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

// With exact_needed false the last argument is ignored, and only empty output counts as a failure.
// A change in a lossy result therefore shows only when the printed lines of two builds are
// compared.
void Report(const char* what, const Bytes& encoded, bool exact_needed, bool exact) {
    std::printf("%-14s %6zu bytes  %08x%s\n", what, encoded.size(),
                Fnv(encoded.data(), encoded.size()),
                exact_needed ? (exact ? "  exact" : "  DIFFERS") : "");
    if (encoded.empty() || (exact_needed && !exact)) ++failures;
}

// Returns void, so that a check can print its reason and leave in one statement, "return
// Fail(...)".
void Fail(const char* what, const char* why) {
    std::printf("%-14s failed: %s\n", what, why);
    ++failures;
}

void CheckZlib(const Bytes& rgb) {
    // The worst-case size, so compress2 cannot run out of room. size goes in as the capacity and
    // comes out as the length used, to which packed is then cut.
    uLongf size = compressBound(rgb.size());
    Bytes packed(size);
    if (compress2(packed.data(), &size, rgb.data(), rgb.size(), 6) != Z_OK) {
        return Fail("zlib", "compress2");
    }
    packed.resize(size);
    Bytes back(rgb.size());
    // Also capacity in, length out. The length need not be checked: a stream that came back short
    // would leave zeros at the end of back, and the picture's last byte is at least 36 * 6 = 216.
    uLongf back_size = back.size();
    bool exact =
        uncompress(back.data(), &back_size, packed.data(), packed.size()) == Z_OK && back == rgb;
    Report("zlib", packed, true, exact);
}

void CheckDeflate(const Bytes& rgb) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    Bytes packed(libdeflate_zlib_compress_bound(c, rgb.size()));
    // The compressor returns 0 when the output does not fit; packed is then empty, which Report
    // counts as a failure.
    packed.resize(
        libdeflate_zlib_compress(c, rgb.data(), rgb.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(c);
    // zlib reads what libdeflate writes: the host mixes the two in one PNG writer.
    Bytes back(rgb.size());
    uLongf back_size = back.size();
    bool exact =
        uncompress(back.data(), &back_size, packed.data(), packed.size()) == Z_OK && back == rgb;
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    Bytes again(rgb.size());
    // The null pointer for the actual length makes libdeflate demand that the output be filled
    // exactly, so a shorter result is an error and not a success.
    exact = exact &&
            libdeflate_zlib_decompress(d, packed.data(), packed.size(), again.data(), again.size(),
                                       nullptr) == LIBDEFLATE_SUCCESS &&
            again == rgb;
    libdeflate_free_decompressor(d);
    Report("libdeflate", packed, true, exact);
}

void CheckPng(const Bytes& rgb) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a failure in one of the write calls below
    // ends in this branch, which frees both structs.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Fail("png", "write");
    }
    // The address of file becomes libpng's I/O pointer. The callback fetches it again and appends
    // each piece, so file grows as chunks are written.
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows are packed without padding, 183 bytes each, and without interlacing a single pass
    // from the top is enough.
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, &rgb[y * kWidth * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);

    png_image image;
    // libpng's simplified reader needs a zeroed struct with its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    Bytes back(rgb.size());
    // The format has to be set between the two calls: the first fills in the file's own format,
    // the second converts to the one asked for. The comma expression does this inside the &&
    // chain, so a failed header read skips it. A row stride of 0 means packed rows, as in rgb.
    bool exact = png_image_begin_read_from_memory(&image, file.data(), file.size()) &&
                 (image.format = PNG_FORMAT_RGB,
                  png_image_finish_read(&image, nullptr, back.data(), 0, nullptr)) &&
                 back == rgb;
    png_image_free(&image);
    Report("png", file, true, exact);
}

void CheckJpeg(const Bytes& rgb) {
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    // The error manager has to be in place before the create call, which may already report
    // through it. The standard one prints a message and exits the program on a fatal error, so
    // this check has no Fail path of its own.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    // Starting from null and 0, libjpeg allocates the output itself and enlarges it as needed.
    // Both variables hold the final values only after jpeg_finish_compress.
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&c, &out, &out_size);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults are derived from the input colour space, so that is set first. The quality
    // comes after, since this call would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    // The library advances next_scanline itself with each row written; the loop has no counter of
    // its own.
    while (c.next_scanline < c.image_height) {
        // The API takes non-const rows, although it only reads them when compressing.
        JSAMPROW row = const_cast<unsigned char*>(&rgb[c.next_scanline * kWidth * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Copied before the release: the block came from the library's malloc, so it is given back
    // with free.
    Bytes file(out, out + out_size);
    std::free(out);

    // Lossy: the decoded pixels are part of what every build must agree on.
    jpeg_decompress_struct d;
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), file.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    // Sized for three channels: the decoder's default output for this colour file is RGB, at the
    // size that was written.
    Bytes back(rgb.size());
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &back[d.output_scanline * kWidth * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    Report("jpeg", file, false, false);
    Report("jpeg decoded", back, false, false);
}

void CheckGif(const Bytes& rgb) {
    // The picture's red channel, quantised to a grey palette of 64 entries.
    ColorMapObject* map = GifMakeMapObject(64, nullptr);
    // Entry i is the grey i * 4, so entry 60 is 240, the picture's largest red value. Entries 61
    // to 63 stay unused.
    for (int i = 0; i < 64; ++i) {
        map->Colors[i].Red = map->Colors[i].Green = map->Colors[i].Blue =
            static_cast<GifByteType>(i * 4);
    }
    // One palette index per pixel. As red is x * 4, the index is x itself, 0 to 60, below the 64
    // entries.
    Bytes indices(kWidth * kHeight);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = rgb[i * 3] / 4;
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &file,
        [](GifFileType* g, const GifByteType* data, int n) {
            auto* out = static_cast<Bytes*>(g->UserData);
            out->insert(out->end(), data, data + n);
            return n;
        },
        &error);
    // The colour map goes in as the global one, and the image has none of its own. The && chain
    // stops at the first failure, and written then also keeps the row loop from starting.
    bool written = gif && EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map) == GIF_OK &&
                   EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
    for (int y = 0; written && y < kHeight; ++y) {
        written = EGifPutLine(gif, &indices[y * kWidth], kWidth) == GIF_OK;
    }
    // Closing writes the GIF trailer, so file is complete only after this. It also runs after a
    // failed write, to free the encoder's state.
    if (gif) EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    if (!written) return Fail("gif", "write");

    // The encoder needs only the vector to append to; the decoder also needs to know how far it
    // has read.
    struct Reader {
        const Bytes* file;
        size_t at;
    } reader{&file, 0};
    GifFileType* in = DGifOpen(
        &reader,
        [](GifFileType* g, GifByteType* data, int n) {
            auto* r = static_cast<Reader*>(g->UserData);
            // The request is cut to what is left, so the copy stays inside the file, and a short
            // count tells giflib that the input has ended.
            int left = static_cast<int>(r->file->size() - r->at);
            if (n > left) n = left;
            std::memcpy(data, r->file->data() + r->at, n);
            r->at += n;
            return n;
        },
        &error);
    // Compares the palette indices, one byte per pixel, not the colours. This has to come before
    // DGifCloseFile, which frees the saved images.
    bool exact = in && DGifSlurp(in) == GIF_OK && in->ImageCount == 1 &&
                 std::memcmp(in->SavedImages[0].RasterBits, indices.data(), indices.size()) == 0;
    if (in) DGifCloseFile(in, &error);
    Report("gif", file, true, exact);
}

void CheckWebp(const Bytes& rgb) {
    uint8_t* out = nullptr;
    // The stride is in bytes, 61 * 3 = 183. A failed encode returns 0, which leaves lossless empty
    // and makes Report count a failure.
    size_t size = WebPEncodeLosslessRGB(rgb.data(), kWidth, kHeight, kWidth * 3, &out);
    Bytes lossless(out, out + size);
    WebPFree(out);
    int w = 0, h = 0;
    uint8_t* back = WebPDecodeRGB(lossless.data(), lossless.size(), &w, &h);
    // The size is compared before the pixels, so memcmp runs only when back holds as many bytes as
    // rgb.
    bool exact =
        back && w == kWidth && h == kHeight && std::memcmp(back, rgb.data(), rgb.size()) == 0;
    WebPFree(back);
    Report("webp lossless", lossless, true, exact);

    // Quality 80. The result is not decoded; its size and hash are what builds compare.
    size = WebPEncodeRGB(rgb.data(), kWidth, kHeight, kWidth * 3, 80, &out);
    Bytes lossy(out, out + size);
    WebPFree(out);
    Report("webp lossy", lossy, false, false);
}

// libtiff reads and writes through these, over a growing block of memory.
struct TiffMemory {
    Bytes data;
    // The file position, shared by reading, writing and seeking. It may lie past the end of data,
    // since TiffSeek does not grow the block.
    toff_t at = 0;
};
tsize_t TiffRead(thandle_t h, tdata_t buffer, tsize_t n) {
    auto* m = static_cast<TiffMemory*>(h);
    // At or past the end nothing is read. This test also keeps the unsigned subtraction below from
    // wrapping.
    if (m->at >= m->data.size()) return 0;
    tsize_t left = static_cast<tsize_t>(m->data.size() - m->at);
    if (n > left) n = left;
    std::memcpy(buffer, m->data.data() + m->at, n);
    m->at += n;
    return n;
}
tsize_t TiffWrite(thandle_t h, tdata_t buffer, tsize_t n) {
    auto* m = static_cast<TiffMemory*>(h);
    // Grows only when the write ends past the end: at position 6 of 8 bytes, writing 4 makes the
    // size 10. Writes inside the block overwrite in place, as libtiff needs when it goes back to
    // fill in offsets. A gap left by a seek is filled with zeros.
    if (m->at + n > m->data.size()) m->data.resize(m->at + n);
    std::memcpy(m->data.data() + m->at, buffer, n);
    m->at += n;
    return n;
}
// For SEEK_SET the offset is already the position. toff_t is unsigned, so a backward step arrives
// as a huge value and the addition wraps to the right place.
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
    auto* m = static_cast<TiffMemory*>(h);
    if (whence == SEEK_CUR) offset += m->at;
    if (whence == SEEK_END) offset += m->data.size();
    m->at = offset;
    return offset;
}
// Nothing to release: the block belongs to CheckTiff, which reads it again after the writer is
// closed.
int TiffClose(thandle_t) {
    return 0;
}
toff_t TiffSize(thandle_t h) {
    return static_cast<TiffMemory*>(h)->data.size();
}
// Returning 0 says that the file cannot be mapped, so libtiff reads through TiffRead and TiffUnmap
// has nothing to undo.
int TiffMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

void CheckTiff(const Bytes& rgb) {
    TiffMemory memory;
    TIFF* out = TIFFClientOpen("memory", "w", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose,
                               TiffSize, TiffMap, TiffUnmap);
    if (!out) return Fail("tiff", "open for writing");
    // The tags have to be set before the first row is written, because they fix the layout of the
    // strips.
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The predictor tag belongs to the LZW codec, so libtiff accepts it only after the compression
    // has been set.
    TIFFSetField(out, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // 37 rows make five strips, the last with only 5 rows, so a partial strip is covered too.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 8);
    // The predictor works in the row it is given: each row goes through a copy.
    bool written = true;
    Bytes row(kWidth * 3);
    for (int y = 0; written && y < kHeight; ++y) {
        // Without the copy, the predictor's differences would overwrite the reference picture,
        // which the comparison below and the later checks rely on.
        std::memcpy(row.data(), &rgb[y * kWidth * 3], row.size());
        written = TIFFWriteScanline(out, row.data(), y) == 1;
    }
    // Closing flushes the last strip and writes the directory, so memory.data is a whole TIFF only
    // after this line. It runs after a failed row as well.
    TIFFClose(out);
    if (!written) return Fail("tiff", "write");

    // The writer leaves the position wherever its last write ended; reading starts from the
    // beginning.
    memory.at = 0;
    TIFF* in = TIFFClientOpen("memory", "r", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose,
                              TiffSize, TiffMap, TiffUnmap);
    Bytes back(rgb.size());
    bool exact = in != nullptr;
    // Rows are read in rising order, because a compressed strip is decoded from its start. The
    // first failure ends the loop and makes the result inexact.
    for (int y = 0; exact && y < kHeight; ++y) {
        exact = TIFFReadScanline(in, &back[y * kWidth * 3], y) == 1;
    }
    if (in) TIFFClose(in);
    Report("tiff lzw", memory.data, true, exact && back == rgb);
}

void CheckLcms(const Bytes& rgb) {
    // sRGB to Lab and back: the colour engine's arithmetic, which must agree across builds. Not
    // through the precalculated tables lcms2 would otherwise make, whose interpolation near
    // black is off by a few levels.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM to_lab = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_16,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    cmsHTRANSFORM to_rgb = cmsCreateTransform(lab, TYPE_Lab_16, srgb, TYPE_RGB_8,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    if (!to_lab || !to_rgb) return Fail("lcms2", "transform");
    const int pixels = kWidth * kHeight;
    // Three 16-bit values per pixel. cmsDoTransform counts pixels, not bytes, so both calls below
    // take the same count.
    std::vector<uint16_t> lab16(pixels * 3);
    cmsDoTransform(to_lab, rgb.data(), lab16.data(), pixels);
    Bytes back(rgb.size());
    cmsDoTransform(to_rgb, lab16.data(), back.data(), pixels);
    int worst = 0;
    // The largest difference over the channel values. The bytes are promoted to int before the
    // subtraction, so 30 - 31 is -1 and counts as 1.
    for (size_t i = 0; i < rgb.size(); ++i)
        worst = std::max(worst, std::abs(rgb[i] - back[i]));
    cmsDeleteTransform(to_lab);
    cmsDeleteTransform(to_rgb);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    // The hash covers the Lab values, not the returned RGB. They are taken in the machine's own
    // byte order, so the line is comparable only between targets that share it.
    Bytes lab_bytes(reinterpret_cast<unsigned char*>(lab16.data()),
                    reinterpret_cast<unsigned char*>(lab16.data() + lab16.size()));
    // An 8-bit round trip through 16-bit Lab comes back within a level.
    Report("lcms2 lab", lab_bytes, true, worst <= 1);
}

#ifdef BUTTON_HAVE_HEIF
// Decodes one HEIF file to 8-bit RGB and reports the pixels: HEVC and AV1 decoding is exact, so
// every build must give the same ones.
void DecodeHeif(const char* what, const unsigned char* file, size_t size) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    // The context keeps pointing into file, so those bytes must stay valid until
    // heif_context_free.
    heif_error error = heif_context_read_from_memory_without_copy(context, file, size, nullptr);
    // Each step runs only if the one before succeeded, so error keeps the first failure.
    if (!error.code) error = heif_context_get_primary_image_handle(context, &handle);
    if (!error.code) {
        error = heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                                  nullptr);
    }
    if (error.code) {
        Fail(what, error.message);
    } else {
        int stride = 0;
        const uint8_t* plane =
            heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        int width = heif_image_get_width(image, heif_channel_interleaved);
        int height = heif_image_get_height(image, heif_channel_interleaved);
        Bytes pixels;
        for (int y = 0; y < height; ++y) {
            // Copies only the width * 3 pixel bytes of a row. The stride may be larger, and
            // padding in the hash would make it depend on the decoder's memory layout.
            pixels.insert(pixels.end(), plane + y * stride, plane + y * stride + width * 3);
        }
        Report(what, pixels, false, false);
        // The size is checked after the report, so a wrong one still prints its hash. The expected
        // 96 x 64 gives 96 * 64 * 3 = 18432 bytes.
        if (width != 96 || height != 64) Fail(what, "not 96 x 64");
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
}

void CheckHeif() {
    // No encoders are built: both decoders must be linked in.
    bool hevc = heif_have_decoder_for_format(heif_compression_HEVC);
    bool av1 = heif_have_decoder_for_format(heif_compression_AV1);
    std::printf("%-14s %s, HEVC decoder %s, AV1 decoder %s\n", "libheif", heif_get_version(),
                hevc ? "yes" : "NO", av1 ? "yes" : "NO");
    // One failure even if both decoders are absent. The samples are still tried, and a decode that
    // fails adds its own.
    if (!hevc || !av1) ++failures;
    DecodeHeif("heic decoded", kSampleHeic, sizeof kSampleHeic);
    DecodeHeif("avif decoded", kSampleAvif, sizeof kSampleAvif);
}
#endif

#ifdef BUTTON_HAVE_JXL
void CheckJxl(const Bytes& rgb) {
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    // Fills in the defaults first; the fields below then replace only what this picture needs.
    JxlEncoderInitBasicInfo(&info);
    info.xsize = kWidth;
    info.ysize = kHeight;
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    // Needed for a lossless file: otherwise the encoder may convert the pixels to its own colour
    // space, and they would not come back exact.
    info.uses_original_profile = JXL_TRUE;
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    // Only a first guess at the size; the output loop doubles it when the encoder asks for more.
    Bytes file(4096);
    // The order matters: the image's size and colours have to be known, and lossless chosen,
    // before the frame is added.
    bool ok = JxlEncoderSetBasicInfo(encoder, &info) == JXL_ENC_SUCCESS &&
              JxlEncoderSetColorEncoding(encoder, &colour) == JXL_ENC_SUCCESS &&
              JxlEncoderSetFrameLossless(settings, JXL_TRUE) == JXL_ENC_SUCCESS &&
              JxlEncoderAddImageFrame(settings, &format, rgb.data(), rgb.size()) == JXL_ENC_SUCCESS;
    // Says that no more frames follow, so that the encoder can finish the file in the loop below.
    JxlEncoderCloseInput(encoder);
    size_t used = 0;
    JxlEncoderStatus status = JXL_ENC_NEED_MORE_OUTPUT;
    while (ok && status == JXL_ENC_NEED_MORE_OUTPUT) {
        // Worked out anew each round from the offset used, because the resize can move the buffer
        // and leave an old pointer dangling.
        uint8_t* next = file.data() + used;
        size_t avail = file.size() - used;
        status = JxlEncoderProcessOutput(encoder, &next, &avail);
        used = next - file.data();
        if (status == JXL_ENC_NEED_MORE_OUTPUT) file.resize(file.size() * 2);
    }
    JxlEncoderDestroy(encoder);
    // If the setup failed, the loop did not run and status still asks for more output; a failed
    // encode leaves an error status. Both end here.
    if (!ok || status != JXL_ENC_SUCCESS) return Fail("libjxl", "encode");
    file.resize(used);

    JxlDecoder* decoder = JxlDecoderCreate(nullptr);
    Bytes back(rgb.size());
    bool done = false;
    JxlDecoderSubscribeEvents(decoder, JXL_DEC_FULL_IMAGE);
    JxlDecoderSetInput(decoder, file.data(), file.size());
    JxlDecoderCloseInput(decoder);
    // The decoder stops at each event. It first asks for a buffer, then reports the full image,
    // after which the loop goes on until success, an error or a call for more input ends it. Only
    // a full image sets done.
    for (;;) {
        JxlDecoderStatus s = JxlDecoderProcessInput(decoder);
        if (s == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            if (JxlDecoderSetImageOutBuffer(decoder, &format, back.data(), back.size()) !=
                JXL_DEC_SUCCESS) {
                break;
            }
        } else if (s == JXL_DEC_FULL_IMAGE) {
            done = true;
        } else {
            break;
        }
    }
    JxlDecoderDestroy(decoder);
    Report("libjxl", file, true, done && back == rgb);
}
#endif

}  // namespace

int main() {
    const Bytes rgb = MakePicture();
    // The libjpeg, giflib and libdeflate versions come from the headers at compile time, the
    // others from calls into the libraries. libwebp packs its version into hex digits, so 1.2.3
    // prints as 010203.
    std::printf(
        "zlib %s, libpng %s, libjpeg %d, giflib %d.%d.%d, libwebp %06x, libdeflate %s, "
        "lcms2 %d\n",
        zlibVersion(), png_get_libpng_ver(nullptr), JPEG_LIB_VERSION, GIFLIB_MAJOR, GIFLIB_MINOR,
        GIFLIB_RELEASE, WebPGetDecoderVersion(), LIBDEFLATE_VERSION_STRING,
        cmsGetEncodedCMMversion());
    // libtiff's version, without the copyright lines that follow it.
    const std::string tiff = TIFFGetVersion();
    // If there is no line break, find returns npos and substr keeps the whole string.
    std::printf("%s\n", tiff.substr(0, tiff.find('\n')).c_str());
    // The checks share only the constant picture and the failure count, so one that fails through
    // Fail or Report does not stop those after it.
    CheckZlib(rgb);
    CheckDeflate(rgb);
    CheckPng(rgb);
    CheckJpeg(rgb);
    CheckGif(rgb);
    CheckWebp(rgb);
    CheckTiff(rgb);
    CheckLcms(rgb);
#ifdef BUTTON_HAVE_HEIF
    CheckHeif();
#endif
#ifdef BUTTON_HAVE_JXL
    CheckJxl(rgb);
#endif
    std::printf("%s\n", failures ? "library check FAILED" : "library check passed");
    // Returns 1 and not the count, because a count of 256 would become 0 where exit codes keep
    // only 8 bits.
    return failures ? 1 : 0;
}
