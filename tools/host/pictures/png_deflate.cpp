// png_deflate.cpp: libpng's row filters and its choice among them, then one libdeflate stream.
#include "png_deflate.h"

#ifdef BUTTON_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <cstdint>
#include <cstring>
#include <new>

#include "picture_depth.h"

namespace {

// libdeflate's level 7. Measured on 24-megapixel pictures against ImageMagick (zlib at its level
// 7 on the same filters): a quarter smaller on a flat picture, 0.6 to 2 % larger on grainy
// photographs, where levels 4 to 9 give the same size to a tenth of a percent and take about the
// same time; level 10 matches ImageMagick's size on those at twice the time (docs/performance.md).
constexpr int kLevel = 7;

enum Filter : unsigned char { kNone, kSub, kUp, kAverage, kPaeth, kFilterCount };

// A filtered byte's weight in libpng's choice: its magnitude taken as signed.
inline unsigned Weight(unsigned char v) {
    return v < 128 ? v : 256u - v;
}

// Each filter's loop reads the unfiltered rows only and writes a row of its own, so that the
// compiler vectorises it; Paeth's choice is written without branches for the same reason.
#if defined(__GNUC__)
#define BUTTON_RESTRICT __restrict__
#else
#define BUTTON_RESTRICT
#endif

std::size_t Weigh(const unsigned char* BUTTON_RESTRICT row, std::size_t n) {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += Weight(row[i]);
    return sum;
}

void Sub(const unsigned char* BUTTON_RESTRICT raw, std::size_t n, std::size_t bpp,
         unsigned char* BUTTON_RESTRICT out) {
    for (std::size_t i = 0; i < bpp; ++i)
        out[i] = raw[i];
    for (std::size_t i = bpp; i < n; ++i)
        out[i] = static_cast<unsigned char>(raw[i] - raw[i - bpp]);
}

void Up(const unsigned char* BUTTON_RESTRICT raw, const unsigned char* BUTTON_RESTRICT prev,
        std::size_t n, unsigned char* BUTTON_RESTRICT out) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(raw[i] - prev[i]);
}

void Average(const unsigned char* BUTTON_RESTRICT raw, const unsigned char* BUTTON_RESTRICT prev,
             std::size_t n, std::size_t bpp, unsigned char* BUTTON_RESTRICT out) {
    for (std::size_t i = 0; i < bpp; ++i)
        out[i] = static_cast<unsigned char>(raw[i] - (prev[i] >> 1));
    for (std::size_t i = bpp; i < n; ++i)
        out[i] = static_cast<unsigned char>(raw[i] - ((raw[i - bpp] + prev[i]) >> 1));
}

void Paeth(const unsigned char* BUTTON_RESTRICT raw, const unsigned char* BUTTON_RESTRICT prev,
           std::size_t n, std::size_t bpp, unsigned char* BUTTON_RESTRICT out) {
    // With no left neighbour the predictor is the byte above.
    for (std::size_t i = 0; i < bpp; ++i)
        out[i] = static_cast<unsigned char>(raw[i] - prev[i]);
    for (std::size_t i = bpp; i < n; ++i) {
        std::int16_t a = raw[i - bpp], b = prev[i], c = prev[i - bpp];
        std::int16_t pa = static_cast<std::int16_t>(b - c), pb = static_cast<std::int16_t>(a - c);
        std::int16_t pc = static_cast<std::int16_t>(pa + pb);
        pa = pa < 0 ? static_cast<std::int16_t>(-pa) : pa;
        pb = pb < 0 ? static_cast<std::int16_t>(-pb) : pb;
        pc = pc < 0 ? static_cast<std::int16_t>(-pc) : pc;
        std::int16_t predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        out[i] = static_cast<unsigned char>(raw[i] - predictor);
    }
}

// The row filtered four ways (Sub, Up, Average, Paeth) into out[1..4], with each one's weight
// and the unfiltered row's.
void FilterRow(const unsigned char* raw, const unsigned char* prev, std::size_t n, std::size_t bpp,
               unsigned char* out[kFilterCount], std::size_t weights[kFilterCount]) {
    if (bpp > n) bpp = n;
    Sub(raw, n, bpp, out[kSub]);
    Up(raw, prev, n, out[kUp]);
    Average(raw, prev, n, bpp, out[kAverage]);
    Paeth(raw, prev, n, bpp, out[kPaeth]);
    weights[kNone] = Weigh(raw, n);
    for (int f = kSub; f < kFilterCount; ++f)
        weights[f] = Weigh(out[f], n);
}

}  // namespace

bool FilterPngRows(const Image& image, const WriteOptions& options,
                   Samples<unsigned char>* filtered) {
    bool wide = !image.wide.empty();
    std::size_t bpp = std::size_t(image.channels) * (wide ? 2 : 1);
    std::size_t n = std::size_t(image.width) * bpp;
    std::size_t height = std::size_t(image.height);
    // libpng leaves out the filters that would look at a row or column the picture lacks.
    bool across = image.width > 1, down = height > 1;
    bool allowed[kFilterCount] = {true, across, down, across && down, across && down};
    try {
        filtered->resize((n + 1) * height);
        std::vector<unsigned char> scratch(n * 6);
        unsigned char* out[kFilterCount] = {nullptr, &scratch[0], &scratch[n], &scratch[2 * n],
                                            &scratch[3 * n]};
        unsigned char* wideRows[2] = {&scratch[4 * n], &scratch[5 * n]};
        std::vector<unsigned char> zeros(n, 0);
        const unsigned char* prev = zeros.data();
        for (std::size_t y = 0; y < height; ++y) {
            const unsigned char* raw = &image.pixels[y * n];
            if (wide) {
                unsigned char* row = wideRows[y % 2];
                std::size_t samples = n / 2;
                for (std::size_t i = 0; i < samples; ++i) {
                    std::uint16_t v = Wide16(image, y * samples + i);
                    row[2 * i] = static_cast<unsigned char>(v >> 8);
                    row[2 * i + 1] = static_cast<unsigned char>(v & 255);
                }
                raw = row;
            }
            std::size_t weights[kFilterCount];
            FilterRow(raw, prev, n, bpp, out, weights);
            out[kNone] = const_cast<unsigned char*>(raw);
            int best = kNone;
            for (int f = kSub; f < kFilterCount; ++f)
                if (allowed[f] && weights[f] < weights[best]) best = f;
            unsigned char* into = &(*filtered)[y * (n + 1)];
            into[0] = static_cast<unsigned char>(best);
            std::memcpy(into + 1, out[best], n);
            prev = raw;
            if (y % 64 == 63) options.ReportProgress(0.2 * double(y + 1) / double(height));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

#ifdef BUTTON_HAVE_LIBDEFLATE
bool DeflatePngRows(const Image& image, const WriteOptions& options,
                    std::vector<unsigned char>* stream) {
    libdeflate_compressor* compressor = nullptr;
    try {
        Samples<unsigned char> filtered;
        if (!FilterPngRows(image, options, &filtered)) return false;
        compressor = libdeflate_alloc_compressor(kLevel);
        if (compressor == nullptr) return false;
        stream->resize(libdeflate_zlib_compress_bound(compressor, filtered.size()));
        std::size_t size = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(),
                                                    stream->data(), stream->size());
        libdeflate_free_compressor(compressor);
        compressor = nullptr;
        if (size == 0) return false;
        stream->resize(size);
    } catch (const std::bad_alloc&) {
        libdeflate_free_compressor(compressor);
        return false;
    }
    options.ReportProgress(0.9);
    return true;
}
#endif
