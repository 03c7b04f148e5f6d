// The picture library is told the filter's size bound as two numbers; the picture sizes it then
// takes must be exactly those the module's own rule takes, at the edges where either number binds.
#include <gtest/gtest.h>

#include <climits>

#include "apply/apply_picture.h"
#include "contract/size_rule.h"
#include "hostkit/module_run.h"
#include "pictures/picture_limits.h"

namespace {

struct Size {
    int width;
    int height;
};

class FilterBoundTest : public testing::TestWithParam<Size> {
  protected:
    void SetUp() override {
        PictureLimits limits;
        SetFilterBound(&limits);
        SetPictureLimits(limits);
    }
    void TearDown() override { SetPictureLimits(PictureLimits()); }
};

TEST_P(FilterBoundTest, TheLibraryTakesTheSizesTheModuleTakes) {
    Size size = GetParam();
    EXPECT_EQ(FitsFilter(size.width, size.height), FitsModule(size.width, size.height))
        << size.width << " x " << size.height;
}

// The widest row, the tallest picture for widths whose rows are padded differently, one past
// each, and the empty picture.
constexpr int kWidest = kMaxOverlayWidth;
INSTANTIATE_TEST_SUITE_P(
    Edges, FilterBoundTest,
    testing::Values(Size{0, 0}, Size{0, INT_MAX}, Size{1, 1}, Size{kWidest, 1},
                    Size{kWidest + 1, 1}, Size{kWidest, MaxOverlayHeight(kWidest)},
                    Size{kWidest, MaxOverlayHeight(kWidest) + 1}, Size{1, MaxOverlayHeight(1)},
                    Size{1, MaxOverlayHeight(1) + 1}, Size{5, MaxOverlayHeight(5)},
                    Size{5, MaxOverlayHeight(5) + 1}, Size{65536, MaxOverlayHeight(65536)},
                    Size{65536, MaxOverlayHeight(65536) + 1}, Size{-1, 1}, Size{1, -1}));

TEST(FilterBound, WithoutOneTheLibraryTakesAnySize) {
    SetPictureLimits(PictureLimits());
    EXPECT_TRUE(FitsFilter(kWidest + 1, 1));
    EXPECT_TRUE(FitsFilter(65536, 65536));
}

}  // namespace
