// The row mix against the plain per-pixel formula: rows of every length around the block size,
// overlays that are mid-grey, near it, or anything at all, and tones in and far out of range.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "plugin/blend_row.h"

namespace {

// The formula as it stands, each pixel on its own, in 64 bits so that no tone overflows it.
void PlainBlend(BYTE* result, const BYTE* source, int width, int tone) {
    for (int x = 0; x < width; ++x) {
        std::int64_t weight = std::int64_t(std::abs(128 - result[3 * x])) * tone / 128;
        for (int k = 0; k < 3; ++k) {
            std::int64_t mixed =
                (result[3 * x + k] * weight + source[3 * x + k] * (100 - weight)) / 100;
            result[3 * x + k] = static_cast<BYTE>(mixed & 0xFF);
        }
    }
}

enum class Overlay { kMidGrey, kMostlyMidGrey, kNearGrey, kStretches, kAnything };

BYTE OverlayByte(Overlay kind, int x, std::mt19937& random) {
    switch (kind) {
        case Overlay::kMidGrey:
            return 128;
        case Overlay::kMostlyMidGrey:
            // 128 with a 129 here and there: weightless below a tone of 128 only.
            return random() % 8 == 0 ? 129 : 128;
        case Overlay::kNearGrey:
            // Now and then just outside 127..129, where the weight is no longer 0 at every tone.
            if (random() % 50 == 0) return random() % 2 ? 126 : 130;
            return static_cast<BYTE>(127 + random() % 3);
        case Overlay::kStretches:
            // Stretches of grey, of near grey and of frame values, not aligned to anything.
            return (x / 37) % 3 == 0   ? 128
                   : (x / 37) % 3 == 1 ? static_cast<BYTE>(127 + random() % 3)
                                       : static_cast<BYTE>(random());
        case Overlay::kAnything:
            break;
    }
    return static_cast<BYTE>(random());
}

void ExpectEveryLengthOverlayAndTone() {
    const int kWidths[] = {0, 1, 2, 31, 32, 33, 64, 65, 95, 96, 97, 255, 256, 300};
    const int kTones[] = {0,   1,    2,   50,   99,    100,     101,     127, -127,
                          128, -128, 129, 1000, -1000, INT_MAX, INT_MIN, -1};
    const Overlay kKinds[] = {Overlay::kMidGrey, Overlay::kMostlyMidGrey, Overlay::kNearGrey,
                              Overlay::kStretches, Overlay::kAnything};
    constexpr int kGuard = 64;  // bytes past the row that must stay as they were
    std::mt19937 random(31);
    for (int width : kWidths) {
        for (int tone : kTones) {
            for (Overlay kind : kKinds) {
                std::vector<BYTE> result(3 * width + kGuard), source(3 * width + kGuard);
                for (int x = 0; x < width; ++x) {
                    for (int k = 0; k < 3; ++k) {
                        // Grey overlays as the builder makes them, and now and then not grey.
                        result[3 * x + k] = k > 0 && random() % 4 != 0
                                                ? result[3 * x]
                                                : OverlayByte(kind, x, random);
                        source[3 * x + k] = static_cast<BYTE>(random());
                    }
                }
                // Mid-grey past the row's end, so that a block read on past it would pass for one
                // to copy.
                for (int i = 3 * width; i < 3 * width + kGuard; ++i) {
                    result[i] = 128;
                    source[i] = static_cast<BYTE>(random());
                }
                std::vector<BYTE> expected = result;
                std::vector<BYTE> sourceBefore = source;
                PlainBlend(expected.data(), source.data(), width, tone);
                BlendRow(result.data(), source.data(), width, tone);
                ASSERT_EQ(result, expected)
                    << "width " << width << ", tone " << tone << ", overlay kind " << int(kind);
                ASSERT_EQ(source, sourceBefore) << "width " << width << ", tone " << tone;
            }
        }
    }
}

// Each build of the mixing loops on its own: the portable one, and the AVX2 one where the processor
// has it; the one chosen by the processor is one of these.
TEST(BlendExactness, EveryLengthOverlayAndTonePortable) {
    g_blendPath = kBlendPortable;
    ExpectEveryLengthOverlayAndTone();
    g_blendPath = kBlendChosen;
}

TEST(BlendExactness, EveryLengthOverlayAndToneAvx2) {
    if (!BlendAvx2Available()) GTEST_SKIP() << "this processor has no AVX2";
    g_blendPath = kBlendAvx2;
    ExpectEveryLengthOverlayAndTone();
    g_blendPath = kBlendChosen;
}

}  // namespace
