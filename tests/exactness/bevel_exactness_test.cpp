// The builder against the plain reference: byte for byte over many sizes and settings, including
// sizes of 0 to 3, frames thicker than the image, negative values and the largest blur.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

// The builder's rows for these settings.
GreyRows BuilderRows(int width, int height, FilterSettings settings) {
    g_settings = settings;
    OverlayBitmap* bitmap = BuildBevelOverlay(width, height);
    if (bitmap == nullptr) return {};
    GreyRows rows = RowsOf(bitmap);
    FreeLockedBlock(bitmap);
    return rows;
}

// The filter run's overlay for these settings, row by row as the run reads it, the middle it
// leaves out as 128; margin is the first middle's distance from the flat inside (-1: the
// builder's own). Fails when a row is written past its end or in the middle.
GreyRows RunRows(int width, int height, FilterSettings settings, int margin,
                 FramedOverlay* framed) {
    std::string what = Describe(width, height, settings);
    g_settings = settings;
    g_firstHollowMargin = margin;
    OverlayBitmap* run = BuildRunOverlay(width, height, framed);
    g_firstHollowMargin = -1;
    if (run == nullptr) {
        ADD_FAILURE() << what << ": no overlay";
        return {};
    }
    GreyRows built(height, std::vector<int>(width));
    std::vector<BYTE> row(3 * std::size_t(width) + 3);
    for (int y = 0; y < height; ++y) {
        int first = 0, last = -1;
        std::fill(row.begin(), row.end(), BYTE(7));
        ReadRunRow(*framed, run, y, row.data(), &first, &last);
        EXPECT_EQ(row.back(), 7) << what << ": row " << y << " written past its end";
        for (int x = 0; x < width; ++x) {
            bool hollow = first <= x && x <= last;
            const BYTE* pixel = &row[3 * std::size_t(x)];
            if (hollow && !(pixel[0] == 7 && pixel[1] == 7 && pixel[2] == 7)) {
                ADD_FAILURE() << what << ": middle pixel (" << x << ", " << y << ") written";
            }
            built[y][x] = hollow ? 128 : pixel[0];
        }
    }
    FreeLockedBlock(run);
    return built;
}

// The filter run's overlay keeps a grey middle out of storage and packs the rest into the block;
// each of its rows, with the middle as 128, must be the builder's row. The cases: sizes just large
// enough for a middle (one pixel of it) and just too small, frames of different thickness and
// none, and middles tried so close to the frame (margin 0) that the smoothing reaches them, which
// the builder must notice and try again further in.
TEST(BevelExactness, RunOverlayRowsAreTheBuildersRows) {
    const struct {
        int width, height;
        FilterSettings settings;
        int margin;    // the first middle's distance from the flat inside; -1 the builder's own
        bool middle;   // a middle is kept out of storage
        bool retried;  // the first middle tried was given up
    } kCases[] = {
        {60, 50, {3, 3, 50, 1}, -1, true, false},
        {41, 41, {12, 12, 50, 0}, -1, true, false},  // a middle of one pixel
        {40, 40, {12, 12, 50, 0}, -1, false, false},
        {60, 50, {12, 8, 50, 1}, -1, true, false},
        {80, 40, {0, 0, 50, 3}, -1, true, false},  // no frame: the whole overlay is flat
        {70, 60, {0, 9, 50, 2}, -1, true, false},
        {70, 60, {9, 0, 50, 2}, -1, true, false},
        {130, 120, {100, 1, 50, 2}, -1, false, false},  // edges overlap: no flat inside
        {300, 280, {100, 100, 100, 10}, -1, true, false},
        {300, 200, {12, 12, 50, 40}, -1, true, false},
        {200, 170, {12, 12, 50, INT_MAX}, -1, true, false},
        {60, 50, {3, 3, 50, 0}, 0, true, false},  // nothing smoothed: the whole inside holds
        {60, 50, {3, 3, 50, 1}, 0, true, true},
        {100, 80, {5, 2, 50, 6}, 0, true, true},
        {200, 170, {12, 12, 50, INT_MAX}, 0, true, true},
        {40, 30, {3, 3, 50, 30}, 0, false, true},  // every middle spoiled: the plain bitmap
    };
    for (const auto& c : kCases) {
        std::string what = Describe(c.width, c.height, c.settings);
        FramedOverlay framed;
        GreyRows built = RunRows(c.width, c.height, c.settings, c.margin, &framed);
        EXPECT_EQ(!framed.dib, c.middle) << what;
        EXPECT_EQ(framed.attempts > 1, c.retried) << what << ": " << framed.attempts << " tries";
        EXPECT_EQ(FirstDifference(built, BuilderRows(c.width, c.height, c.settings)), "") << what;
    }
}

// Tall and wide overlays of random frames and blurs, where most rows repeat the row above them
// through the smoothing and the middle is tried at the builder's margin or right at the frame.
TEST(BevelExactness, RunOverlayRowsOfRandomSettings) {
    std::mt19937 random(2025);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int framed = 0;
    for (int i = 0; i < 120; ++i) {
        int width = pick(3, 240);
        int height = pick(3, 300);
        FilterSettings settings = {pick(0, 3) == 0 ? pick(0, 80) : pick(0, 14),
                                   pick(0, 3) == 0 ? pick(0, 80) : pick(0, 14), 50, pick(0, 14)};
        FramedOverlay overlay;
        GreyRows built =
            RunRows(width, height, settings, pick(0, 1) == 0 ? -1 : pick(0, 6), &overlay);
        framed += !overlay.dib;
        EXPECT_EQ(FirstDifference(built, BuilderRows(width, height, settings)), "")
            << Describe(width, height, settings);
    }
    EXPECT_GT(framed, 60) << "too few cases kept a middle out of storage";
}

}  // namespace
