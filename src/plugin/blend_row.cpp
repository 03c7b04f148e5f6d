// blend_row.cpp: the per-pixel mix of the overlay into the image.
//
// Tone comes from the settings file unchecked. For the tones the options dialog gives, 0 to 100,
// every weight lies in 0..100 and every product fits 16 bits, so pixels are mixed in blocks by
// loops the compiler turns into vector code. Any other tone takes the plain per-pixel formula in
// 64 bits, where the products stay defined. Either way a block whose overlay weighs nothing (the
// mid-grey inside of the bevel) is copied from the source as it came. Only the low 8 bits of each
// quotient are kept.
//
// On x86 the blocks' loops are also compiled for AVX2, which handles twice as many bytes per
// instruction, and the processor's support picks one at run time; the code and so the bytes are the
// same. Elsewhere (WebAssembly) only the portable build exists.
#include "plugin/blend_row.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define BUTTON_BLEND_AVX2 1
#endif

// Inlined into each build of the loops, so that each is compiled for its own instructions.
#define BUTTON_INLINE inline __attribute__((always_inline))

int g_blendPath = kBlendChosen;

namespace {

// Pixels handled together; the locals they need stay small and fixed.
constexpr int kBlockPixels = 32;
constexpr int kBlockBytes = 3 * kBlockPixels;

// 0xFF where byte i of a block belongs to the same pixel as byte i - 1.
struct SamePixelMask {
    BYTE of[kBlockBytes];
    constexpr SamePixelMask() : of() {
        for (int i = 0; i < kBlockBytes; ++i)
            of[i] = i % 3 != 0 ? 0xFF : 0;
    }
    constexpr BYTE operator[](int i) const { return of[i]; }
};
constexpr SamePixelMask kSamePixelAsBefore;

void BlendPixelsAnyTone(BYTE* result, const BYTE* source, int pixels, int tone) {
    for (int x = 0; x < pixels; ++x) {
        BYTE* o = result + 3 * x;
        const BYTE* s = source + 3 * x;
        std::int64_t distance = 128 - o[0];
        if (distance < 0) distance = -distance;
        // Taken once, before the pixel's bytes are overwritten; only the first byte decides it.
        std::int64_t weight = distance * tone / 128;
        for (int k = 0; k < 3; ++k) {
            std::int64_t mixed = (o[k] * weight + s[k] * (100 - weight)) / 100;
            o[k] = static_cast<BYTE>(mixed & 0xFF);
        }
    }
}

// Whether every byte of a whole block lies in 127..129: then each pixel's weight is 0 while
// |tone| < 128. Kept to bytes so that the loop becomes a few vector maxima.
BUTTON_INLINE bool IsMidGrey(const BYTE* overlay) {
    BYTE farthest = 0;
    for (int i = 0; i < kBlockBytes; ++i) {
        BYTE distance = static_cast<BYTE>(overlay[i] - 127);
        farthest = distance > farthest ? distance : farthest;
    }
    return farthest <= 2;
}

// Whether every byte of a whole block is 128: then each pixel's weight is 0 whatever the tone.
BUTTON_INLINE bool IsExactGrey(const BYTE* overlay) {
    BYTE differs = 0;
    for (int i = 0; i < kBlockBytes; ++i)
        differs |= static_cast<BYTE>(overlay[i] ^ 128);
    return differs == 0;
}

// Copies the whole blocks from pixel x on whose overlay weighs nothing, all in one go, and returns
// the pixel after them (x itself when the block at x does not qualify). nearGreyCounts: whether
// 127 and 129 weigh nothing, as they do while |tone| < 128.
BUTTON_INLINE int CopyWeightlessBlocks(BYTE* result, const BYTE* source, int x, int width,
                                       bool nearGreyCounts) {
    int end = x;
    while (width - end >= kBlockPixels &&
           (nearGreyCounts ? IsMidGrey(result + 3 * end) : IsExactGrey(result + 3 * end))) {
        end += kBlockPixels;
    }
    if (end > x) std::memcpy(result + 3 * x, source + 3 * x, 3 * std::size_t(end - x));
    return end;
}

// Whether each pixel of a whole block holds three equal bytes, as every pixel of the overlay the
// builder makes does: byte i against byte i - 1 wherever the two belong to one pixel.
BUTTON_INLINE bool IsGreyBlock(const BYTE* overlay) {
    BYTE differs = 0;
    for (int i = 1; i < kBlockBytes; ++i)
        differs |= static_cast<BYTE>((overlay[i] ^ overlay[i - 1]) & kSamePixelAsBefore[i]);
    return differs == 0;
}

// Mixes a block with tone 0..100: weights from the table, then each byte alike. In a whole grey
// block every byte gives its pixel's weight itself, (|128 - v| * tone) / 128 being a shift of a
// product below 2^14, so weights and mix go byte by byte in one loop the compiler vectorises.
BUTTON_INLINE void BlendBlock(BYTE* result, const BYTE* source, int pixels, const BYTE* weightOf,
                              int tone) {
    if (pixels == kBlockPixels && IsGreyBlock(result)) {
        for (int i = 0; i < kBlockBytes; ++i) {
            std::uint16_t value = result[i];
            std::uint16_t distance =
                value < 128 ? std::uint16_t(128 - value) : std::uint16_t(value - 128);
            std::uint16_t weight = std::uint16_t(distance * tone) >> 7;
            std::uint16_t mixed = std::uint16_t(value * weight + source[i] * (100 - weight));
            result[i] = static_cast<BYTE>(mixed / 100u);
        }
        return;
    }
    BYTE weight[kBlockBytes];
    for (int x = 0; x < pixels; ++x)
        weight[3 * x] = weight[3 * x + 1] = weight[3 * x + 2] = weightOf[result[3 * x]];
    for (int i = 0; i < 3 * pixels; ++i) {
        unsigned mixed = result[i] * unsigned(weight[i]) + source[i] * (100u - weight[i]);
        result[i] = static_cast<BYTE>(std::uint16_t(mixed) / 100u);
    }
}

// Tones beyond 0 to 100: blocks whose weights are all 0 are still copied, the rest mixed pixel by
// pixel.
void BlendRowAnyTone(BYTE* result, const BYTE* source, int width, int tone) {
    bool nearGreyCounts = tone > -128 && tone < 128;
    for (int x = 0; x < width;) {
        int copied = CopyWeightlessBlocks(result, source, x, width, nearGreyCounts);
        if (copied > x) {
            x = copied;
            continue;
        }
        int pixels = width - x < kBlockPixels ? width - x : kBlockPixels;
        BlendPixelsAnyTone(result + 3 * x, source + 3 * x, pixels, tone);
        x += pixels;
    }
}

// Tones 1 to 100: weightless blocks copied, the others mixed.
BUTTON_INLINE void BlendInRange(BYTE* result, const BYTE* source, int width, const BYTE* weightOf,
                                int tone) {
    for (int x = 0; x < width;) {
        int copied = CopyWeightlessBlocks(result, source, x, width, true);
        if (copied > x) {
            x = copied;
            continue;
        }
        int pixels = width - x < kBlockPixels ? width - x : kBlockPixels;
        BlendBlock(result + 3 * x, source + 3 * x, pixels, weightOf, tone);
        x += pixels;
    }
}

void BlendInRangePortable(BYTE* result, const BYTE* source, int width, const BYTE* weightOf,
                          int tone) {
    BlendInRange(result, source, width, weightOf, tone);
}

#ifdef BUTTON_BLEND_AVX2
__attribute__((target("avx2"))) void BlendInRangeAvx2(BYTE* result, const BYTE* source, int width,
                                                      const BYTE* weightOf, int tone) {
    BlendInRange(result, source, width, weightOf, tone);
}
#endif

#ifdef BUTTON_BLEND_AVX2
bool UseAvx2() {
    if (g_blendPath == kBlendPortable) return false;
    if (g_blendPath == kBlendAvx2) return true;
    static const bool supported = BlendAvx2Available();
    return supported;
}
#endif

}  // namespace

bool BlendAvx2Available() {
#ifdef BUTTON_BLEND_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

BlendWeights WeightsOfTone(int tone) {
    BlendWeights weights = {};
    weights.tone = tone;
    // (|128 - v| * tone) / 128 for every overlay value v; never above the tone.
    if (tone >= 0 && tone <= 100) {
        for (int v = 0; v < 256; ++v)
            weights.of[v] = static_cast<BYTE>((v < 128 ? 128 - v : v - 128) * tone / 128);
    }
    return weights;
}

void BlendRowWith(BYTE* result, const BYTE* source, int width, const BlendWeights& weights) {
    int tone = weights.tone;
    if (tone < 0 || tone > 100) {
        BlendRowAnyTone(result, source, width, tone);
        return;
    }
    if (tone == 0) {
        if (width > 0) std::memcpy(result, source, 3 * std::size_t(width));
        return;
    }
#ifdef BUTTON_BLEND_AVX2
    if (UseAvx2()) {
        BlendInRangeAvx2(result, source, width, weights.of, tone);
        return;
    }
#endif
    BlendInRangePortable(result, source, width, weights.of, tone);
}

void BlendRow(BYTE* result, const BYTE* source, int width, int tone) {
    BlendRowWith(result, source, width, WeightsOfTone(tone));
}

void BlendRowAround(BYTE* result, const BYTE* source, int width, const BlendWeights& weights,
                    int greyFirst, int greyLast) {
    if (greyFirst > greyLast) {
        BlendRowWith(result, source, width, weights);
        return;
    }
    BlendRowWith(result, source, greyFirst, weights);
    // Overlay 128 weighs nothing at any tone: the pixels go back as they came.
    std::memcpy(result + 3 * std::size_t(greyFirst), source + 3 * std::size_t(greyFirst),
                3 * std::size_t(greyLast - greyFirst + 1));
    BlendRowWith(result + 3 * std::size_t(greyLast + 1), source + 3 * std::size_t(greyLast + 1),
                 width - 1 - greyLast, weights);
}
