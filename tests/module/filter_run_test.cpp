// The filter run through the loaded module, driven by a recording host as a paint program drives
// it: settings from a file in a folder of the test's own, the image served row by row.
#include <gtest/gtest.h>

#include <climits>

#include "support/alloc_probe.h"
#include "support/recording_host.h"
#include "support/test_files.h"

namespace {

class FilterRun : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(LoadModule(ModulePath("button"), &module_)) << ModulePath("button");
        WatchAllocations(module_.handle);
        FailAllocationAt(0);
        liveBefore_ = LiveBlocks();
    }
    void TearDown() override {
        FailAllocationAt(0);
        EXPECT_EQ(LiveBlocks(), liveBefore_) << "blocks left held by the run";
        UnloadModule(&module_);
    }

    LoadedModule module_;
    TempFolder folder_;
    int liveBefore_ = 0;
};

TEST_F(FilterRun, RowsAreFetchedAndHandedBackInTurnFromTheTop) {
    StoreSettings(folder_.path(), {1, 1, 50, 0});
    const int width = 4, height = 3;
    ServeImage(width, PatternImage(width, height));
    ASSERT_EQ(RunFilter(module_, {width, height}, folder_.path()), 1);

    const auto& calls = Host().calls;
    ASSERT_EQ(calls.size(), 2u * height);
    const BYTE* start = calls[1].buffer;  // the first put gets the row buffer's start
    for (int i = 0; i < 2 * height; ++i) {
        const RowCall& call = calls[i];
        SCOPED_TRACE(testing::Message() << "call " << i);
        EXPECT_EQ(call.put, i % 2 == 1);
        EXPECT_EQ(call.row, i / 2);
        EXPECT_EQ(call.first, 0);
        EXPECT_EQ(call.last, width - 1);
        EXPECT_EQ(call.flag, -1);
        // The source half follows the result half; both stay put for the whole run.
        EXPECT_EQ(call.buffer - start, call.put ? 0 : 3 * width);
    }
}

TEST_F(FilterRun, RowFunctionsAreTakenFromTheirCellsAtEveryCall) {
    StoreSettings(folder_.path(), {1, 1, 50, 0});
    ServeImage(3, PatternImage(3, 4));
    Host().swapCells = true;
    ASSERT_EQ(RunFilter(module_, {3, 4}, folder_.path()), 1);
    std::vector<int> gets, puts;
    for (const RowCall& call : Host().calls)
        (call.put ? puts : gets).push_back(call.function);
    EXPECT_EQ(gets, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(puts, (std::vector<int>{0, 1, 0, 1}));
}

// One-pixel bevel of a 6 x 5 image at tone 50: left edge 200, top band 255, right edge 50,
// bottom band 0, grey 128 inside, mixed into the pixel (10, 20, 30).
TEST_F(FilterRun, OnePixelBevelMixesIntoAUniformImage) {
    StoreSettings(folder_.path(), {1, 1, 50, 0});
    ServeImage(6, UniformImage(6, 5, 10, 20, 30));
    ASSERT_EQ(RunFilter(module_, {6, 5}, folder_.path()), 1);

    const std::vector<int> left = {63, 70, 77}, top = {130, 135, 140}, right = {22, 29, 36},
                           bottom = {5, 10, 15}, inside = {10, 20, 30};
    auto row = [&](const std::vector<int>& middle) {
        std::vector<int> bytes = left;
        for (int x = 1; x < 5; ++x)
            bytes.insert(bytes.end(), middle.begin(), middle.end());
        bytes.insert(bytes.end(), right.begin(), right.end());
        return bytes;
    };
    ImageRows expected = {row(top), row(inside), row(inside), row(inside), row(bottom)};
    EXPECT_EQ(Host().output, expected);
}

TEST_F(FilterRun, ToneZeroHandsEveryRowBackAsItCame) {
    StoreSettings(folder_.path(), {12, 12, 0, 1});
    ImageRows image = PatternImage(31, 27);
    ServeImage(31, image);
    ASSERT_EQ(RunFilter(module_, {31, 27}, folder_.path()), 1);
    EXPECT_EQ(Host().output, image);
}

TEST_F(FilterRun, WithoutASettingsFileTheDefaultsApply) {
    ImageRows image = PatternImage(40, 33);
    ServeImage(40, image);
    ASSERT_EQ(RunFilter(module_, {40, 33}, folder_.path()), 1);
    ImageRows withoutFile = Host().output;

    StoreSettings(folder_.path(), {12, 12, 50, 1});
    ServeImage(40, image);
    ASSERT_EQ(RunFilter(module_, {40, 33}, folder_.path()), 1);
    EXPECT_EQ(withoutFile, Host().output);
    EXPECT_NE(withoutFile, image) << "the default bevel changes the image";
}

// With tone 0 the row handed back is the source half as the host left it.
TEST_F(FilterRun, UnfilledSourceHalfKeepsThePreviousRowOrZerosOnTheFirst) {
    StoreSettings(folder_.path(), {1, 1, 0, 0});
    ImageRows image = PatternImage(5, 4);
    ServeImage(5, image);
    Host().unfilledRows = {0, 2};
    ASSERT_EQ(RunFilter(module_, {5, 4}, folder_.path()), 1);
    ImageRows expected = {std::vector<int>(15, 0), image[1], image[1], image[3]};
    EXPECT_EQ(Host().output, expected);
}

TEST_F(FilterRun, HeightZeroCallsNoRowFunctionAndSucceeds) {
    StoreSettings(folder_.path(), {12, 12, 50, 1});
    ServeImage(8, {});
    EXPECT_EQ(RunFilter(module_, {8, 0}, folder_.path()), 1);
    EXPECT_TRUE(Host().calls.empty()) << Host().calls.size() << " row calls";
}

TEST_F(FilterRun, WidthZeroStillFetchesAndHandsBackEveryRow) {
    StoreSettings(folder_.path(), {12, 12, 50, 1});
    ServeImage(0, ImageRows(3));
    EXPECT_EQ(RunFilter(module_, {0, 3}, folder_.path()), 1);
    const auto& calls = Host().calls;
    ASSERT_EQ(calls.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(testing::Message() << "call " << i);
        EXPECT_EQ(calls[i].put, i % 2 == 1);
        EXPECT_EQ(calls[i].row, i / 2);
        EXPECT_EQ(calls[i].first, 0);
        EXPECT_EQ(calls[i].last, -1);
        EXPECT_EQ(calls[i].flag, -1);
        EXPECT_EQ(calls[i].buffer, calls[0].buffer) << "both halves start at the first byte";
    }
}

// The run allocates its row buffer, the overlay and the builder's scratch block, once each
// whatever the number of rows; failing any of them ends the run before the first row call.
TEST_F(FilterRun, MemoryShortAtEachAllocationEndsWithNothingHeld) {
    StoreSettings(folder_.path(), {2, 2, 50, 2});
    ImageRows image = PatternImage(9, 7);
    ServeImage(9, image);
    int before = AllocationCalls();
    ASSERT_EQ(RunFilter(module_, {9, 7}, folder_.path()), 1);
    int allocations = AllocationCalls() - before;
    EXPECT_EQ(allocations, 3);

    for (int n = 1; n <= allocations; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        ServeImage(9, image);
        FailAllocationAt(n);
        EXPECT_EQ(RunFilter(module_, {9, 7}, folder_.path()), 0);
        FailAllocationAt(0);
        EXPECT_TRUE(Host().calls.empty()) << Host().calls.size() << " row calls";
        EXPECT_EQ(LiveBlocks(), liveBefore_);
    }
}

// Sizes the run cannot hold in its signed 32-bit arithmetic are refused before anything is
// allocated: the row buffer (6 * width + 100) or the overlay (40 + height * stride) too large, or
// a negative side.
TEST_F(FilterRun, RefusedSizesEndTheRunBeforeAnyAllocationOrRowCall) {
    StoreSettings(folder_.path(), {12, 12, 50, 1});
    const ImageSize sizes[] = {
        {-1, 5},        {5, -1},        {INT_MIN, 1},   {1, INT_MIN},
        {-1, 0},        {0, -1},        {357913925, 1}, {INT_MAX, 1},
        {1000, 715828}, {1, 536870903}, {65536, 65536}, {INT_MAX, INT_MAX},
    };
    for (const ImageSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        ServeImage(1, {});
        int before = AllocationCalls();
        EXPECT_EQ(RunFilter(module_, size, folder_.path()), 0);
        EXPECT_EQ(AllocationCalls(), before) << "allocations tried";
        EXPECT_TRUE(Host().calls.empty()) << Host().calls.size() << " row calls";
        EXPECT_EQ(LiveBlocks(), liveBefore_);
    }
}

// A width past (2^31 - 1 - 31) / 24 gives the overlay a stride that 32 bits cannot hold, even when
// the row buffer would fit and the height is 0. The run must refuse it before it takes a row
// buffer, which for such widths comes near 2 GiB.
TEST_F(FilterRun, WidthsTooWideForAnOverlayRowAreRefusedBeforeTheRowBufferIsTaken) {
    StoreSettings(folder_.path(), {12, 12, 50, 1});
    const ImageSize sizes[] = {{89478485, 0}, {89478485, 1}, {334758912, 0}, {357913924, 7}};
    for (const ImageSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        ServeImage(1, {});
        int before = AllocationCalls();
        EXPECT_EQ(RunFilter(module_, size, folder_.path()), 0);
        EXPECT_EQ(AllocationCalls(), before) << "allocations tried";
        EXPECT_TRUE(Host().calls.empty()) << Host().calls.size() << " row calls";
    }
}

// Tones a settings file can hold but the dialog never sets: the weight leaves 0 to 100 and the
// products leave 32 bits; the low 8 bits of each quotient are what reaches the host.
TEST_F(FilterRun, ExtremeTonesGiveTheLowBitsOfTheWideMix) {
    struct Case {
        int tone;
        std::vector<int> left, top, right, bottom;
    };
    const Case cases[] = {
        {INT_MAX, {212, 171, 130}, {109, 68, 27}, {60, 122, 183}, {62, 123, 184}},
        {INT_MIN, {62, 123, 184}, {164, 225, 30}, {215, 174, 133}, {214, 173, 132}},
        {-50, {213, 226, 239}, {146, 161, 176}, {254, 11, 24}, {15, 30, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tone " << c.tone);
        StoreSettings(folder_.path(), {1, 1, c.tone, 0});
        ServeImage(4, UniformImage(4, 3, 10, 20, 30));
        ASSERT_EQ(RunFilter(module_, {4, 3}, folder_.path()), 1);
        auto row = [&](const std::vector<int>& middle) {
            std::vector<int> bytes = c.left;
            for (int x = 1; x < 3; ++x)
                bytes.insert(bytes.end(), middle.begin(), middle.end());
            bytes.insert(bytes.end(), c.right.begin(), c.right.end());
            return bytes;
        };
        ImageRows expected = {row(c.top), row({10, 20, 30}), row(c.bottom)};
        EXPECT_EQ(Host().output, expected);
    }
}

}  // namespace
