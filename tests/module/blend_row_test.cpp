// The mix of an overlay row into an image row, one pixel per case.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "plugin/blend_row.h"

namespace {

struct BlendCase {
    int tone;
    std::vector<int> overlay;  // the pixel's three overlay bytes
    std::vector<int> source;
    std::vector<int> expected;
};

std::vector<int> Blend(const BlendCase& c) {
    BYTE result[3], source[3];
    for (int k = 0; k < 3; ++k) {
        result[k] = static_cast<BYTE>(c.overlay[k]);
        source[k] = static_cast<BYTE>(c.source[k]);
    }
    BlendRow(result, source, 1, c.tone);
    return {result[0], result[1], result[2]};
}

TEST(BlendRow, MixesEachPixelByItsOverlayDistanceFromGreyAndTheTone) {
    const BlendCase cases[] = {
        // Tone 50, the default.
        {50, {255, 255, 255}, {0, 0, 0}, {124, 124, 124}},  // w = 49
        {50, {0, 0, 0}, {255, 255, 255}, {127, 127, 127}},  // w = 50
        {50, {255, 255, 255}, {10, 20, 30}, {130, 135, 140}},
        {50, {0, 0, 0}, {10, 20, 30}, {5, 10, 15}},
        {50, {200, 200, 200}, {10, 20, 30}, {63, 70, 77}},  // w = 28
        {50, {50, 50, 50}, {10, 20, 30}, {22, 29, 36}},     // w = 30
        // Tone 100.
        {100, {0, 0, 0}, {10, 200, 255}, {0, 0, 0}},
        {100, {255, 255, 255}, {0, 0, 0}, {252, 252, 252}},  // w = 99
        {100, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
        {100, {130, 130, 130}, {10, 20, 30}, {11, 21, 31}},  // w = 1
        // Tone 1: only overlay 0 gets a weight.
        {1, {0, 0, 0}, {100, 100, 100}, {99, 99, 99}},
        {1, {1, 1, 1}, {100, 100, 100}, {100, 100, 100}},
        {1, {255, 255, 255}, {100, 100, 100}, {100, 100, 100}},
        // Grey 128 and its neighbours leave the pixel as it was at every tone, as does tone 0.
        {100, {128, 128, 128}, {10, 20, 30}, {10, 20, 30}},
        {100, {127, 127, 127}, {10, 20, 30}, {10, 20, 30}},
        {100, {129, 129, 129}, {10, 20, 30}, {10, 20, 30}},
        {50, {127, 127, 127}, {90, 0, 255}, {90, 0, 255}},
        {0, {0, 0, 0}, {10, 20, 30}, {10, 20, 30}},
        {0, {255, 255, 255}, {10, 20, 30}, {10, 20, 30}},
        // Only the first overlay byte decides the weight; each byte mixes its own values.
        {100, {0, 255, 128}, {100, 100, 100}, {0, 255, 128}},  // w = 100
        {100, {255, 0, 128}, {100, 100, 100}, {253, 1, 127}},  // w = 99
        // Tones beyond 0 to 100, as a settings file may hold them: the low 8 bits are stored,
        // and divisions truncate toward zero also for negative values.
        {1000, {0, 0, 0}, {10, 20, 30}, {166, 76, 242}},
        {1000, {255, 255, 255}, {10, 20, 30}, {136, 47, 214}},
        {-50, {0, 0, 0}, {10, 20, 30}, {15, 30, 45}},
        {-50, {50, 50, 50}, {10, 20, 30}, {254, 11, 24}},  // w = -30
        {-50, {127, 127, 127}, {10, 20, 30}, {10, 20, 30}},
        {INT_MAX, {255, 255, 255}, {10, 20, 30}, {109, 68, 27}},
        {INT_MAX, {0, 0, 0}, {10, 20, 30}, {62, 123, 184}},
        {INT_MAX, {127, 127, 127}, {10, 20, 30}, {39, 152, 8}},
        {INT_MIN, {255, 255, 255}, {10, 20, 30}, {164, 225, 30}},
        {INT_MIN, {0, 0, 0}, {10, 20, 30}, {214, 173, 132}},
        {INT_MIN, {129, 129, 129}, {10, 20, 30}, {51, 215, 123}},
    };
    for (const BlendCase& c : cases) {
        EXPECT_EQ(Blend(c), c.expected)
            << "tone " << c.tone << ", overlay " << testing::PrintToString(c.overlay) << ", source "
            << testing::PrintToString(c.source);
    }
}

TEST(BlendRow, MixesPixelsZeroToWidthMinusOneEachByItsOwnOverlay) {
    // Four pixels in each half; only the first three are mixed.
    std::vector<BYTE> result = {0, 0, 0, 128, 128, 128, 255, 255, 255, 0, 0, 0};
    const std::vector<BYTE> source = {10, 20, 30, 40, 50, 60, 0, 0, 0, 99, 99, 99};
    BlendRow(result.data(), source.data(), 3, 50);
    EXPECT_EQ(std::vector<int>(result.begin(), result.end()),
              (std::vector<int>{5, 10, 15, 40, 50, 60, 124, 124, 124, 0, 0, 0}));
}

TEST(BlendRow, WidthZeroTouchesNothing) {
    std::vector<BYTE> result = {0, 0, 0};
    const std::vector<BYTE> source = {10, 20, 30};
    BlendRow(result.data(), source.data(), 0, 100);
    EXPECT_EQ(std::vector<int>(result.begin(), result.end()), (std::vector<int>{0, 0, 0}));
}

}  // namespace
