// The overlay bitmap: its layout in the block, and the clipping of spans and pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "overlay/locked_block.h"
#include "overlay/overlay_bitmap.h"
#include "support/alloc_probe.h"

namespace {

// The bitmap pointer is also the start of its block: bytes 0 to 39 are the header and the pixel
// rows follow from byte 40.
const BYTE* BlockBytes(const OverlayBitmap* bitmap) {
    return reinterpret_cast<const BYTE*>(bitmap);
}

TEST(DibStride, MakesTheRowsPixelBytesUpToAMultipleOfFour) {
    const int widths[] = {0, 1, 2, 3, 4, 5, 6};
    // At three bytes a pixel, 5 pixels give 15 bytes and a stride of 16, while 4 give exactly 12
    // and need no padding.
    const int strides[] = {0, 4, 8, 12, 12, 16, 20};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(DibStride(widths[i], 24), strides[i]) << widths[i];
}

TEST(OverlayBitmap, SixByFiveHasItsHeaderAndBottomUpRowsInA140ByteBlock) {
    int live = LiveBlocks();
    OverlayBitmap* bitmap = CreateOverlayBitmap(6, 5);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(LiveBlocks(), live + 1);
    // The 140 bytes are 40 of header plus 5 rows of 20. GlobalSize may report more than was asked
    // for, so this is a lower bound.
    EXPECT_GE(GlobalSize(GlobalHandle(bitmap)), 140u);
    EXPECT_EQ(bitmap->biSize, 40u);
    EXPECT_EQ(bitmap->biWidth, 6);
    EXPECT_EQ(bitmap->biHeight, 5);
    EXPECT_EQ(bitmap->biPlanes, 1);
    EXPECT_EQ(bitmap->biBitCount, 24);
    EXPECT_EQ(bitmap->biCompression, 0u);
    EXPECT_EQ(bitmap->biSizeImage, 0u);
    EXPECT_EQ(bitmap->biClrUsed, 0u);

    SetDibPixel(bitmap, 0, 4, 1, 1, 1);  // the bottom row is stored first
    SetDibPixel(bitmap, 0, 0, 2, 2, 2);  // the top row last
    // Row y starts at byte 40 + (4 - y) * 20, which is 40 for y = 4 and 120 for y = 0.
    EXPECT_EQ(BlockBytes(bitmap)[40], 1);
    EXPECT_EQ(BlockBytes(bitmap)[120], 2);

    FreeLockedBlock(bitmap);
    EXPECT_EQ(LiveBlocks(), live);
}

TEST(OverlayBitmap, PixelIsStoredBlueGreenRed) {
    OverlayBitmap* bitmap = CreateOverlayBitmap(6, 5);
    SetDibPixel(bitmap, 1, 4, 10, 20, 30);
    const BYTE* pixel = BlockBytes(bitmap) + 40 + 3;
    EXPECT_EQ(pixel[0], 30);
    EXPECT_EQ(pixel[1], 20);
    EXPECT_EQ(pixel[2], 10);
    SetDibPixel(bitmap, 1, 4, 0x1FF, 0x2FE, -1);  // only the low bytes are stored
    // The arguments come as red, green, blue, so the -1 is the blue value and fills byte 0.
    EXPECT_EQ(pixel[0], 0xFF);
    EXPECT_EQ(pixel[1], 0xFE);
    EXPECT_EQ(pixel[2], 0xFF);
    FreeLockedBlock(bitmap);
}

TEST(OverlayBitmap, PixelsOutsideTheImageAndANullBitmapChangeNothing) {
    OverlayBitmap* bitmap = CreateOverlayBitmap(3, 2);
    // The copy takes in the header and the padding, as each row is 12 bytes for 9 of pixels.
    // Without clipping, column 3 would fall into the padding, and row 2, counted from the bottom
    // up, into the header at byte 28.
    std::vector<BYTE> before(BlockBytes(bitmap), BlockBytes(bitmap) + 40 + 2 * 12);
    const int outside[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT_MIN, INT_MAX}};
    for (auto& p : outside)
        SetDibPixel(bitmap, p[0], p[1], 9, 9, 9);
    SetDibPixel(nullptr, 0, 0, 9, 9, 9);
    EXPECT_EQ(std::vector<BYTE>(BlockBytes(bitmap), BlockBytes(bitmap) + before.size()), before);
    FreeLockedBlock(bitmap);
}

// A span request on a 6 x 5 bitmap whose row 2 holds pixels 1, 2, ... 6 (all three bytes alike),
// and what a read of it gives: the result, and the buffer as grey values (0xEE where untouched).
struct SpanCase {
    const char* what;
    int row, first, last;
    int result;
    // Seven entries for a row of six pixels, so a copy that runs one pixel too far shows.
    std::vector<int> buffer;
};

const int U = 0xEE;  // a buffer byte the read must not touch

// The result is 0 when the row is outside, the first column is at or past the width, or the last
// column is below 0. Otherwise it is 1, even for a reversed span that copies nothing. Clipping
// does not move the target: for columns -2 to 1, pixels 0 and 1 go to entries 2 and 3, their
// places in the unclipped span.
const SpanCase kSpanCases[] = {
    {"whole row", 2, 0, 5, 1, {1, 2, 3, 4, 5, 6, U}},
    {"row -1", -1, 0, 5, 0, {U, U, U, U, U, U, U}},
    {"row height", 5, 0, 5, 0, {U, U, U, U, U, U, U}},
    {"negative first column keeps the buffer offset", 2, -2, 1, 1, {U, U, 1, 2, U, U, U}},
    {"last column past the edge is cut back", 2, 4, 9, 1, {5, 6, U, U, U, U, U}},
    {"first column equal to the width", 2, 6, 8, 0, {U, U, U, U, U, U, U}},
    {"last column -1", 2, 0, -1, 0, {U, U, U, U, U, U, U}},
    {"last column -1 with a negative first", 2, -3, -1, 0, {U, U, U, U, U, U, U}},
    {"reversed by one holds no pixels", 2, 3, 2, 1, {U, U, U, U, U, U, U}},
    {"reversed by three holds no pixels", 2, 4, 1, 1, {U, U, U, U, U, U, U}},
};

class ReadSpan : public ::testing::TestWithParam<SpanCase> {};

TEST_P(ReadSpan, CopiesTheClippedPixelsOnly) {
    const SpanCase& c = GetParam();
    OverlayBitmap* bitmap = CreateOverlayBitmap(6, 5);
    for (int x = 0; x < 6; ++x)
        SetDibPixel(bitmap, x, 2, x + 1, x + 1, x + 1);
    std::vector<BYTE> buffer(3 * c.buffer.size(), U);
    EXPECT_EQ(ReadDibSpan(bitmap, c.row, c.first, c.last, buffer.data()), c.result);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], c.buffer[i / 3]) << "buffer byte " << i;
    }
    FreeLockedBlock(bitmap);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadSpan, ::testing::ValuesIn(kSpanCases));

TEST(WriteSpan, TakesPixelsFromTheRequestedOffsetAndLeavesTheRestOfTheRow) {
    OverlayBitmap* bitmap = CreateOverlayBitmap(6, 5);
    const BYTE source[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    // The first source pixel belongs to column -2, so only the values 3 and 4 are written, to
    // columns 0 and 1.
    EXPECT_EQ(WriteDibSpan(bitmap, 0, -2, 1, source), 1);
    // Columns 6 and 7 are cut off, which leaves the values 1 and 2 for columns 4 and 5.
    EXPECT_EQ(WriteDibSpan(bitmap, 4, 4, 7, source), 1);
    EXPECT_EQ(WriteDibSpan(bitmap, 5, 0, 5, source), 0);
    EXPECT_EQ(WriteDibSpan(nullptr, 0, 0, 1, source), 0);
    BYTE row[18];
    ReadDibSpan(bitmap, 0, 0, 5, row);
    // The zeros also depend on a new bitmap starting with zeroed pixels.
    const BYTE top[] = {3, 3, 3, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(row, row + 18, top));
    ReadDibSpan(bitmap, 4, 0, 5, row);
    const BYTE bottom[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
    EXPECT_TRUE(std::equal(row, row + 18, bottom));
    FreeLockedBlock(bitmap);
}

TEST(OverlayBitmap, EmptyBitmapsHaveABareHeaderAndRefuseEverySpan) {
    const int sizes[][2] = {{0, 5}, {5, 0}, {0, 0}};
    for (auto& size : sizes) {
        OverlayBitmap* bitmap = CreateOverlayBitmap(size[0], size[1]);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_GE(GlobalSize(GlobalHandle(bitmap)), 40u);
        BYTE buffer[3] = {7, 7, 7};
        EXPECT_EQ(ReadDibSpan(bitmap, 0, 0, 0, buffer), 0);
        EXPECT_EQ(WriteDibSpan(bitmap, 0, 0, 0, buffer), 0);
        EXPECT_EQ(buffer[0], 7);
        FreeLockedBlock(bitmap);
    }
}

TEST(OverlayBitmap, SizesWhoseBlockLeavesTheSigned32BitRangeAreRefusedWithNothingHeld) {
    int live = LiveBlocks();
    int calls = AllocationCalls();
    // For the last pair 40 + 536870902 * 4 is 2^31, one more than a signed 32-bit value holds. At
    // 24 bits a pixel, 89478486 pixels come to 2147483664 bits, also past that limit.
    const int refused[][2] = {{-1, 1},       {1, -1},        {INT_MAX, 1},
                              {89478486, 1}, {30000, 30000}, {1, 536870902}};
    for (auto& size : refused) {
        EXPECT_EQ(CreateOverlayBitmap(size[0], size[1]), nullptr) << size[0] << " x " << size[1];
    }
    EXPECT_EQ(AllocationCalls(), calls) << "refused before any allocation";
    EXPECT_EQ(LiveBlocks(), live);
}

TEST(OverlayBitmap, LargestBlockThatFitsIsStillAttempted) {
    // 40 + 536870901 * 4 = 2^31 - 4 bytes: the size fits, so creation asks for it.
    int calls = AllocationCalls();
    OverlayBitmap* bitmap = CreateOverlayBitmap(1, 536870901);
    EXPECT_EQ(AllocationCalls(), calls + 1);
    // Whether so much memory can be had depends on the machine, so both outcomes pass and only the
    // attempt is counted.
    if (bitmap != nullptr) FreeLockedBlock(bitmap);
}

TEST(OverlayBitmap, FailedAllocationGivesNullAndHoldsNothing) {
    int live = LiveBlocks();
    FailAllocationAt(1);
    EXPECT_EQ(CreateOverlayBitmap(8, 8), nullptr);
    // Switched off again so that allocations in later tests are not made to fail.
    FailAllocationAt(0);
    EXPECT_EQ(LiveBlocks(), live);
}

}  // namespace
