// The builder against the plain reference: byte for byte over many sizes and settings, including
// sizes of 0 to 3, frames thicker than the image, negative values and the largest blur.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <sstream>
#include <string>

#include "overlay/bevel_overlay.h"
#include "overlay/locked_block.h"
#include "reference_overlay.h"
#include "support/reference_bevel.h"

namespace {

std::string Describe(int width, int height, const FilterSettings& s) {
    std::ostringstream text;
    text << width << " x " << height << ", frameWidth " << s.frameWidth << ", frameHeight "
         << s.frameHeight << ", blur " << s.blur;
    return text.str();
}

// The first pixel where the two differ, or an empty text.
std::string FirstDifference(const GreyRows& built, const GreyRows& expected) {
    if (built.size() != expected.size()) return "row count differs";
    for (size_t y = 0; y < built.size(); ++y) {
        for (size_t x = 0; x < built[y].size(); ++x) {
            if (built[y][x] != expected[y][x]) {
                std::ostringstream text;
                text << "pixel (" << x << ", " << y << ") is " << built[y][x] << ", expected "
                     << expected[y][x];
                return text.str();
            }
        }
    }
    return "";
}

// Builds through the module's code and checks it against the reference, grey and padding too.
void ExpectLikeReference(int width, int height, FilterSettings settings, const GreyRows& expected) {
    g_settings = settings;
    OverlayBitmap* bitmap = BuildBevelOverlay(width, height);
    ASSERT_NE(bitmap, nullptr) << Describe(width, height, settings);
    EXPECT_TRUE(IsGreyWithZeroPadding(bitmap)) << Describe(width, height, settings);
    GreyRows built = RowsOf(bitmap);
    FreeLockedBlock(bitmap);
    EXPECT_EQ(FirstDifference(built, expected), "") << Describe(width, height, settings);
}

void ExpectLikeReference(int width, int height, FilterSettings settings) {
    ExpectLikeReference(width, height, settings, ReferenceBevel(width, height, settings));
}

TEST(BevelExactness, RandomSizesAndSettings) {
    std::mt19937 random(20261230);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int n = 0; n < 400; ++n) {
        // Sizes from 0 up, most of them small, some medium.
        int width = n % 4 == 0 ? pick(0, 3) : pick(0, n % 3 == 0 ? 90 : 30);
        int height = n % 5 == 0 ? pick(0, 3) : pick(0, n % 3 == 1 ? 90 : 30);
        // Frames from none to well past half the image; now and then negative.
        int frameWidth = pick(-3, width + 4);
        int frameHeight = pick(-3, height + 4);
        if (n % 7 == 0) frameWidth = pick(0, 3);
        if (n % 11 == 0) frameHeight = pick(0, 3);
        int blur = pick(-2, 12);
        ExpectLikeReference(width, height, {frameWidth, frameHeight, 50, blur});
    }
}

// Thin and thick frames on images large enough for the flat parts to matter.
TEST(BevelExactness, FramesOnMediumImages) {
    const FilterSettings kSettings[] = {
        {12, 12, 50, 1},  {12, 12, 50, 10}, {1, 1, 50, 12},   {1, 30, 50, 12},   {30, 1, 50, 12},
        {40, 40, 50, 12}, {60, 50, 50, 5},  {61, 51, 50, 12}, {0, 12, 50, 12},   {12, 0, 50, 12},
        {0, 0, 50, 12},   {-5, 3, 50, 7},   {3, -5, 50, 7},   {150, 150, 50, 3}, {2, 2, 50, 12},
    };
    for (const FilterSettings& settings : kSettings) {
        ExpectLikeReference(120, 100, settings);
        ExpectLikeReference(101, 121, settings);
    }
}

// Many passes on images large enough for the passes to skip tiles of several pixels each, and for
// the flat areas to wear away while the passes go on.
TEST(BevelExactness, ManyPassesOnLargerImages) {
    const FilterSettings kSettings[] = {{12, 12, 50, 30}, {3, 30, 50, 25}, {1, 1, 50, 40}};
    for (const FilterSettings& settings : kSettings) {
        ExpectLikeReference(200, 160, settings, ReferenceBevel(200, 160, settings));
        ExpectLikeReference(257, 97, settings, ReferenceBevel(257, 97, settings));
    }
}

TEST(BevelExactness, ExtremeSettingsOnSmallImages) {
    const int kValues[] = {INT_MIN, -1, 0, 1, 2, INT_MAX};
    const int kSizes[][2] = {{7, 6}, {3, 3}, {1, 4}, {5, 1}};
    for (int frameWidth : kValues) {
        for (int frameHeight : kValues) {
            for (int blur : {INT_MIN, -1, 0, 1, 2, 12}) {
                for (const auto& size : kSizes) {
                    FilterSettings settings = {frameWidth, frameHeight, 50, blur};
                    ExpectLikeReference(size[0], size[1], settings,
                                        ReferenceOverlay(size[0], size[1], settings));
                }
            }
        }
    }
}

// A blur of 2^31 - 1 from a settings file ends once the passes settle, with the pixels all those
// passes would give; and a blur just past the settling point gives the same.
TEST(BevelExactness, LargestBlurEndsWithTheSettledOverlay) {
    const struct {
        int width, height;
        FilterSettings settings;
    } kCases[] = {
        {24, 20, {3, 3, 50, INT_MAX}},
        {31, 17, {12, 12, 50, INT_MAX}},
        {9, 40, {1, 5, 50, INT_MAX}},
    };
    for (const auto& c : kCases) {
        int passes = 0;
        GreyRows settled = ReferenceOverlay(c.width, c.height, c.settings, &passes);
        EXPECT_GT(passes, 1) << Describe(c.width, c.height, c.settings);
        EXPECT_LT(passes, INT_MAX) << Describe(c.width, c.height, c.settings);
        ExpectLikeReference(c.width, c.height, c.settings, settled);
        FilterSettings justPast = c.settings;
        justPast.blur = passes + 3;
        ExpectLikeReference(c.width, c.height, justPast, settled);
    }
}

}  // namespace
