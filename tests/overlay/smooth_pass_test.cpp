// The smoothing pass: which pixels change, and that each sum sees the smoothed left neighbour
// and the smoothed row above.
#include <gtest/gtest.h>

#include <vector>

#include "overlay/locked_block.h"
#include "overlay/smooth_pass.h"
#include "support/overlay_rows.h"

namespace {

GreyRows SmoothedOnce(const GreyRows& rows) {
    OverlayBitmap* bitmap = OverlayFromRows(rows);
    int width = bitmap->biWidth;
    // Room for three rows of 3 * width bytes, starting at 0, 3 * width and 6 * width, with 100
    // bytes to spare.
    std::vector<BYTE> slots(9 * width + 100);
    EXPECT_EQ(SmoothPass(bitmap, &slots[0], &slots[3 * width], &slots[6 * width], width,
                         bitmap->biHeight),
              1);
    EXPECT_TRUE(IsGreyWithZeroPadding(bitmap));
    GreyRows result = RowsOf(bitmap);
    FreeLockedBlock(bitmap);
    return result;
}

struct SmoothCase {
    const char* what;
    GreyRows before;
    GreyRows after;
};

// Each inner pixel becomes the rounded mean of its 3 x 3 neighbourhood, going left to right and
// top to bottom; the outermost pixels keep their values. In the 6 x 5 case the sum at column 1,
// row 1 is 1622, and a ninth of it rounds to 180. The next pixel counts that 180 and not the old
// 128: 765 + 436 + 384 = 1585 gives 176, where the old value would give 170. An image under 3
// pixels in either direction has no inner pixel.
const SmoothCase kCases[] = {
    {"only the centre of 3 x 3 changes",
     {{200, 255, 50}, {200, 128, 50}, {200, 0, 50}},
     {{200, 255, 50}, {200, 126, 50}, {200, 0, 50}}},
    {"the 6 x 5 bevel: smoothed left neighbour and row above enter each sum",
     {{200, 255, 255, 255, 255, 50},
      {200, 128, 128, 128, 128, 50},
      {200, 128, 128, 128, 128, 50},
      {200, 128, 128, 128, 128, 50},
      {200, 0, 0, 0, 0, 50}},
     {{200, 255, 255, 255, 255, 50},
      {200, 180, 176, 176, 136, 50},
      {200, 163, 148, 142, 110, 50},
      {200, 130, 93, 83, 68, 50},
      {200, 0, 0, 0, 0, 50}}},
    {"one grey value stays",
     {{77, 77, 77, 77}, {77, 77, 77, 77}, {77, 77, 77, 77}},
     {{77, 77, 77, 77}, {77, 77, 77, 77}, {77, 77, 77, 77}}},
    {"height 2 is left alone", {{0, 255, 0}, {255, 0, 255}}, {{0, 255, 0}, {255, 0, 255}}},
    {"width 2 is left alone", {{0, 255}, {255, 0}, {0, 255}}, {{0, 255}, {255, 0}, {0, 255}}},
    {"width 1 is left alone", {{10}, {200}, {30}, {90}}, {{10}, {200}, {30}, {90}}},
};

class Smooth : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(Smooth, GivesTheExpectedRows) {
    EXPECT_EQ(SmoothedOnce(GetParam().before), GetParam().after) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, Smooth, ::testing::ValuesIn(kCases));

TEST(Smooth, ReadsOnlyTheRedByteAndWritesItIntoAllThree) {
    OverlayBitmap* bitmap = CreateOverlayBitmap(3, 3);
    for (int y = 0; y < 3; ++y) {
        // With every red at 90 the mean is 90 too; a green 0 or a blue 255 in the sum would shift
        // it.
        for (int x = 0; x < 3; ++x)
            SetDibPixel(bitmap, x, y, 90, 0, 255);  // red 90
    }
    std::vector<BYTE> slots(9 * 3 + 100);
    SmoothPass(bitmap, &slots[0], &slots[9], &slots[18], 3, 3);
    BYTE centre[3];
    ReadDibSpan(bitmap, 1, 1, 1, centre);
    EXPECT_EQ(centre[0], 90);
    EXPECT_EQ(centre[1], 90);
    EXPECT_EQ(centre[2], 90);
    FreeLockedBlock(bitmap);
}

TEST(Smooth, EmptyWidthChangesNothingAndStillSucceeds) {
    OverlayBitmap* bitmap = CreateOverlayBitmap(0, 4);
    // A row without pixels needs no room, so one buffer can stand for all three slots.
    BYTE slots[100];
    EXPECT_EQ(SmoothPass(bitmap, slots, slots, slots, 0, 4), 1);
    FreeLockedBlock(bitmap);
}

}  // namespace
