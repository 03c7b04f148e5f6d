// The bevel builder: what each stage draws, what overwrites what, and the failure paths.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "overlay/bevel_overlay.h"
#include "overlay/locked_block.h"
#include "support/alloc_probe.h"
#include "support/reference_bevel.h"

namespace {

// Builds with the given settings and gives the rows; checks the grey and padding invariants.
GreyRows Built(int width, int height, FilterSettings settings) {
    // The builder takes its settings from this global, not from arguments. The value stays after
    // the call, so each test sets its own before building.
    g_settings = settings;
    OverlayBitmap* bitmap = BuildBevelOverlay(width, height);
    EXPECT_NE(bitmap, nullptr);
    // EXPECT_NE does not leave the function, so null has to return here before the pointer is
    // used. The empty rows then fail the caller's comparison too.
    if (bitmap == nullptr) return {};
    EXPECT_TRUE(IsGreyWithZeroPadding(bitmap));
    GreyRows rows = RowsOf(bitmap);
    FreeLockedBlock(bitmap);
    return rows;
}

// The size of rows is also the size of the image to build, so a case needs at least one row, and
// rows of equal length.
struct BevelCase {
    const char* what;
    FilterSettings settings;  // frameWidth, frameHeight, tone, blur
    GreyRows rows;
};

// Step k of the top and bottom bands covers columns k to width - 1 - k; step k of the side edges
// covers rows k to height - 1 - k and overwrites the bands. Top comes before bottom and left
// before right within a step. In the 8 x 5 case with frameHeight 4, the bottom band's step 1
// darkens columns 1 to 6 of row 3, then the top band's step 3 puts 255 into columns 3 and 4. In
// the 5 x 6 case both edges reach column 2 at step 2, and the right one leaves 50.
const BevelCase kCases[] = {
    {"thin frame",
     {1, 1, 50, 0},
     {{200, 255, 255, 255, 255, 50},
      {200, 128, 128, 128, 128, 50},
      {200, 128, 128, 128, 128, 50},
      {200, 128, 128, 128, 128, 50},
      {200, 0, 0, 0, 0, 50}}},
    {"thin frame smoothed once",
     {1, 1, 50, 1},
     {{200, 255, 255, 255, 255, 50},
      {200, 180, 176, 176, 136, 50},
      {200, 163, 148, 142, 110, 50},
      {200, 130, 93, 83, 68, 50},
      {200, 0, 0, 0, 0, 50}}},
    {"corners split along the diagonals",
     {2, 2, 50, 0},
     {{200, 255, 255, 255, 255, 50},
      {200, 200, 255, 255, 50, 50},
      {200, 200, 128, 128, 50, 50},
      {200, 200, 0, 0, 50, 50},
      {200, 0, 0, 0, 0, 50}}},
    {"bands thicker than edges leave grey notches",
     {1, 3, 50, 0},
     {{200, 255, 255, 255, 255, 255, 255, 255, 255, 50},
      {200, 255, 255, 255, 255, 255, 255, 255, 255, 50},
      {200, 128, 255, 255, 255, 255, 255, 255, 128, 50},
      {200, 128, 128, 128, 128, 128, 128, 128, 128, 50},
      {200, 128, 128, 128, 128, 128, 128, 128, 128, 50},
      {200, 128, 0, 0, 0, 0, 0, 0, 128, 50},
      {200, 0, 0, 0, 0, 0, 0, 0, 0, 50},
      {200, 0, 0, 0, 0, 0, 0, 0, 0, 50}}},
    {"bands thicker than half the height draw over each other",
     {1, 4, 50, 0},
     {{200, 255, 255, 255, 255, 255, 255, 50},
      {200, 255, 255, 0, 0, 255, 255, 50},
      {200, 128, 0, 0, 0, 0, 128, 50},
      {200, 0, 0, 255, 255, 0, 0, 50},
      {200, 0, 0, 0, 0, 0, 0, 50}}},
    {"edges thicker than half the width: the middle column ends dark",
     {3, 1, 50, 0},
     {{200, 255, 255, 255, 50},
      {200, 200, 128, 50, 50},
      {200, 200, 50, 50, 50},
      {200, 200, 50, 50, 50},
      {200, 200, 128, 50, 50},
      {200, 0, 0, 0, 50}}},
    {"default bands on a narrow image: reversed steps draw nothing",
     {1, 12, 50, 0},
     {{200, 255, 255, 255, 255, 255, 255, 255, 255, 50},
      {200, 255, 255, 255, 255, 255, 255, 255, 255, 50},
      {200, 128, 255, 255, 255, 255, 255, 255, 128, 50},
      {200, 128, 128, 255, 255, 255, 255, 128, 128, 50},
      {200, 128, 128, 128, 255, 255, 128, 128, 128, 50},
      {200, 128, 128, 128, 128, 128, 128, 128, 128, 50},
      {200, 128, 128, 128, 128, 128, 128, 128, 128, 50},
      {200, 128, 128, 128, 128, 128, 128, 128, 128, 50},
      {200, 128, 128, 128, 128, 128, 128, 128, 128, 50},
      {200, 128, 128, 128, 0, 0, 128, 128, 128, 50},
      {200, 128, 128, 0, 0, 0, 0, 128, 128, 50},
      {200, 128, 0, 0, 0, 0, 0, 0, 128, 50},
      {200, 0, 0, 0, 0, 0, 0, 0, 0, 50},
      {200, 0, 0, 0, 0, 0, 0, 0, 0, 50}}},
    {"a single pixel ends dark", {1, 1, 50, 0}, {{50}}},
    {"no stage at 0 or less", {0, -3, 50, -1}, {{128, 128, 128}, {128, 128, 128}}},
};

class Bevel : public ::testing::TestWithParam<BevelCase> {};

TEST_P(Bevel, DrawsTheExpectedRows) {
    const BevelCase& c = GetParam();
    int height = static_cast<int>(c.rows.size());
    int width = static_cast<int>(c.rows[0].size());
    EXPECT_EQ(Built(width, height, c.settings), c.rows) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, Bevel, ::testing::ValuesIn(kCases));

TEST(Bevel, StaysGreyWithZeroPaddingAndMatchesThePlainComputationOnOddSizes) {
    // No width here is a multiple of four, so every row ends in 1 to 3 padding bytes: 5 pixels
    // take 15 bytes and 1 of padding, 7 take 21 and 3.
    const int sizes[][2] = {{1, 7}, {2, 3}, {3, 3}, {5, 9}, {7, 2}, {13, 11}, {31, 4}};
    const FilterSettings settings[] = {{12, 12, 50, 1}, {2, 5, 50, 3}, {6, 1, 50, 2}};
    for (auto& size : sizes) {
        for (auto& s : settings) {
            EXPECT_EQ(Built(size[0], size[1], s), ReferenceBevel(size[0], size[1], s))
                << size[0] << " x " << size[1] << " frame " << s.frameWidth << "/" << s.frameHeight
                << " blur " << s.blur;
        }
    }
}

TEST(Bevel, HugeFramesGiveWhatTheLiteralLoopsGive) {
    // Steps past the image change nothing, so the literal loops give the same overlay for every
    // frame from the image's own size up: compare the bounded builder at 2^31 - 1 with them.
    const int sizes[][2] = {{1, 1}, {4, 9}, {9, 4}, {10, 14}};
    for (auto& size : sizes) {
        // The literal loops run through every step, so they get a small frame that is still past
        // both dimensions: 4 + 9 + 3 = 16 for the 4 x 9 image.
        FilterSettings literal = {size[0] + size[1] + 3, size[0] + size[1] + 3, 50, 2};
        // A builder that ran through every one of these steps would take about two thousand
        // million rounds for each band.
        FilterSettings huge = {INT_MAX, INT_MAX, 50, 2};
        EXPECT_EQ(Built(size[0], size[1], huge), ReferenceBevel(size[0], size[1], literal))
            << size[0] << " x " << size[1];
        // This tests the premise of the comparison above: up to eight further steps must leave the
        // reference as it was.
        for (int extra = 1; extra <= 8; ++extra) {
            FilterSettings further = {literal.frameWidth + extra, literal.frameHeight + extra, 50,
                                      2};
            EXPECT_EQ(ReferenceBevel(size[0], size[1], further),
                      ReferenceBevel(size[0], size[1], literal))
                << "a step past the image drew something";
        }
    }
}

TEST(Bevel, EmptyImagesGiveABareBitmap) {
    g_settings = kDefaultSettings;
    const int sizes[][2] = {{0, 0}, {0, 5}, {5, 0}};
    for (auto& size : sizes) {
        OverlayBitmap* bitmap = BuildBevelOverlay(size[0], size[1]);
        ASSERT_NE(bitmap, nullptr);
        // An empty size is not a failure, and the header keeps the requested values even when only
        // one of them is 0.
        EXPECT_EQ(bitmap->biWidth, size[0]);
        EXPECT_EQ(bitmap->biHeight, size[1]);
        FreeLockedBlock(bitmap);
    }
}

TEST(Bevel, MemoryShortOrRefusedSizesGiveNullAndHoldNothing) {
    g_settings = kDefaultSettings;
    // Taken before the first forced failure, so the one comparison at the end covers all five
    // builds.
    int live = LiveBlocks();
    FailAllocationAt(1);  // the bitmap
    EXPECT_EQ(BuildBevelOverlay(8, 8), nullptr);
    FailAllocationAt(2);  // the scratch block: the bitmap is released
    EXPECT_EQ(BuildBevelOverlay(8, 8), nullptr);
    // Forced failures are switched off here, so a null from the builds below comes from the size
    // alone.
    FailAllocationAt(0);
    EXPECT_EQ(BuildBevelOverlay(-1, 8), nullptr);
    EXPECT_EQ(BuildBevelOverlay(8, -1), nullptr);
    EXPECT_EQ(BuildBevelOverlay(238609284, 1), nullptr) << "blocks beyond 2^31 - 1 bytes";
    EXPECT_EQ(LiveBlocks(), live);
}

}  // namespace
