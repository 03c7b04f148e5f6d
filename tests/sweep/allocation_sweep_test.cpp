// Every allocation an export makes may fail: each is made to fail in turn, the 1st, the 2nd and so
// on, until a run needs no more than those that went through. A filter run with any of its blocks
// missing gives 0 before touching a row; FilterOption gives 1 whatever happens. Neither may leave
// a block held.
#include <gtest/gtest.h>

#include "support/alloc_probe.h"
#include "support/dialog_driver.h"
#include "support/recording_host.h"
#include "support/test_files.h"

namespace {

// More failure points than any export has; a sweep that reaches it has found an export that
// never stops allocating.
constexpr int kMostAllocations = 64;

class AllocationSweep : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(LoadModule(ModulePath("button"), &module_)) << ModulePath("button");
        WatchAllocations(module_.handle);
        FailAllocationAt(0);
        liveBefore_ = LiveBlocks();
    }
    void TearDown() override {
        FailAllocationAt(0);
        UnloadModule(&module_);
    }

    LoadedModule module_;
    TempFolder folder_;
    int liveBefore_ = 0;
};

struct RunCase {
    const char* what;
    int width, height;
    int frameWidth, frameHeight, tone, blur;
};

const RunCase kRuns[] = {
    {"smoothed bevel", 9, 7, 2, 2, 50, 2},
    {"no smoothing", 5, 4, 1, 1, 100, 0},
    {"no columns", 0, 3, 12, 12, 50, 1},
    {"no rows", 6, 0, 12, 12, 50, 1},
    {"one pixel, frames past the image", 1, 1, 500, 500, 50, 3},
};

TEST_F(AllocationSweep, FilterRunGivesZeroWithoutRowCallsWheneverAnAllocationFails) {
    for (const RunCase& run : kRuns) {
        SCOPED_TRACE(run.what);
        StoreSettings(folder_.path(), {run.frameWidth, run.frameHeight, run.tone, run.blur});
        ImageRows image = PatternImage(run.width, run.height);
        int n = 1;
        for (; n <= kMostAllocations; ++n) {
            SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
            ServeImage(run.width, image);
            int before = AllocationCalls();
            FailAllocationAt(n);
            int result = RunFilter(module_, {run.width, run.height}, folder_.path());
            FailAllocationAt(0);
            int made = AllocationCalls() - before;
            EXPECT_EQ(LiveBlocks(), liveBefore_) << "blocks left held";
            if (made < n) {
                // Every allocation of the run went through: it must have done the whole image.
                EXPECT_EQ(result, 1);
                EXPECT_EQ(Host().calls.size(), 2u * run.height) << "row calls";
                break;
            }
            EXPECT_EQ(result, 0) << "the run went on with allocation " << n << " of " << made
                                 << " missing";
            EXPECT_TRUE(Host().calls.empty()) << Host().calls.size() << " row calls";
        }
        EXPECT_LT(n, kMostAllocations) << "the run never stopped allocating";
        EXPECT_GT(n, 1) << "a filter run allocates at least its row buffer";
    }
}

// Under Wine the dialog opens for real; natively the headless dialog comes up the same way. The
// driver ends it with OK as soon as it is up, so every pass loads, shows and saves.
TEST_F(AllocationSweep, OptionsGiveOneAndSaveWhateverAllocationFails) {
    const StoredSettings stored = {7, 9, 30, 2};
    int n = 1;
    for (; n <= kMostAllocations; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        StoreSettings(folder_.path(), stored);
        int before = AllocationCalls();
        FailAllocationAt(n);
        DialogSession session =
            RunOptionsDialog(module_, folder_.path(), [](HWND dialog) { Click(dialog, IDOK); });
        FailAllocationAt(0);
        int made = AllocationCalls() - before;
        EXPECT_TRUE(session.opened) << "the dialog never came up";
        EXPECT_EQ(session.optionResult, 1);
        EXPECT_EQ(LiveBlocks(), liveBefore_) << "blocks left held";
        EXPECT_EQ(SavedSettings(folder_.path()), stored) << "what OK saved";
        if (made < n) break;
    }
    EXPECT_LT(n, kMostAllocations) << "the options never stopped allocating";
}

}  // namespace
