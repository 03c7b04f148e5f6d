// row_service_test.cpp: the kit's run over a caller's rows, and the rules for the pixels in them.
#include <gtest/gtest.h>

#include <vector>

#include "hostkit/deep_pixels.h"
#include "hostkit/module_rows.h"
#include "hostkit/module_run.h"
#include "hostkit/settings_store.h"
#include "support/test_files.h"

namespace {

// What the caller's side of a run records. A test hands its address to RunModule as the port's
// context pointer, and Fill and Take cast that pointer back, so a Served must outlive the run it
// is used in. The braces in the tests set the members by position.
struct Served {
    int width;
    std::vector<int> filledRows;
    std::vector<int> takenRows;
    std::vector<unsigned char> lastTaken;
};

// Byte i of a row is row * 16 + i, cut to eight bits. At 5 columns a row has 15 bytes, so row 0
// holds 0 to 14 and row 1 holds 16 to 30: no two rows share a value, and a mixed-up row would
// show.
void Fill(void* context, int row, int, int count, unsigned char* rgb) {
    auto* served = static_cast<Served*>(context);
    served->filledRows.push_back(row);
    for (int i = 0; i < 3 * count; ++i)
        rgb[i] = static_cast<unsigned char>(row * 16 + i);
}

// Copies the bytes out, since the pointer belongs to the caller of Take. Each call replaces the
// copy before it, so after a run only the last row taken is left.
void Take(void* context, int row, int, int count, const unsigned char* rgb) {
    auto* served = static_cast<Served*>(context);
    served->takenRows.push_back(row);
    served->lastTaken.assign(rgb, rgb + 3 * count);
}

// Loads the module afresh for each test and gives it a folder of its own, so no settings carry
// over from one test to the next. When the ASSERT in SetUp fails, the test's body is skipped but
// TearDown still runs.
class RowService : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadFilterModule(DefaultModulePath(), &module_, &error)) << error;
    }
    void TearDown() override { UnloadFilterModule(&module_); }
    FilterModule module_;
    TempFolder folder_;
};

TEST_F(RowService, EveryRowIsServedAndTakenOnceInOrder) {
    std::string error;
    // The values are frame width, frame height, tone and blur. Blur is 0 as well as tone, so that
    // the last row can be compared byte for byte.
    ASSERT_TRUE(WriteSettingsFile(folder_.path(), {1, 1, 0, 0}, &error)) << error;
    Served served = {5, {}, {}, {}};
    RowPort port = {&served, Fill, Take};
    ASSERT_TRUE(RunModule(module_, folder_.path(), 5, 4, port, &error)) << error;
    EXPECT_EQ(served.filledRows, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(served.takenRows, (std::vector<int>{0, 1, 2, 3}));
    // Tone 0 mixes in nothing: the last row comes back as it was served.
    std::vector<unsigned char> last(15);
    // Row 3 as Fill made it: 48 to 62.
    for (int i = 0; i < 15; ++i)
        last[i] = static_cast<unsigned char>(3 * 16 + i);
    EXPECT_EQ(served.lastTaken, last);
}

TEST_F(RowService, APictureWithoutColumnsIsRunAsTheModuleTakesIt) {
    std::string error;
    Served served = {0, {}, {}, {}};
    RowPort port = {&served, Fill, Take};
    EXPECT_TRUE(RunModule(module_, folder_.path(), 0, 3, port, &error)) << error;
    EXPECT_EQ(served.takenRows.size(), 3u);
}

TEST_F(RowService, ASizeTheModuleRefusesIsNamedBeforeItRuns) {
    std::string error;
    Served served = {0, {}, {}, {}};
    RowPort port = {&served, Fill, Take};
    // 2^26 columns by 2^10 rows is 2^36 pixels. No buffer of that size is made here, and the empty
    // filledRows below shows that the refusal comes before the first row is asked for.
    EXPECT_FALSE(RunModule(module_, folder_.path(), 1 << 26, 1 << 10, port, &error));
    EXPECT_EQ(error, "too large for the filter (67108864 x 1024 pixels)");
    EXPECT_TRUE(served.filledRows.empty());
}

TEST(ModuleRows, GreyGoesOutAsThreeEqualBytesAndAlphaStaysHome) {
    const unsigned char greyAlpha[] = {10, 200, 20, 201};
    unsigned char rgb[6];
    ToModuleRow(greyAlpha, 2, 2, rgb);
    EXPECT_EQ(std::vector<unsigned char>(rgb, rgb + 6),
              (std::vector<unsigned char>{10, 10, 10, 20, 20, 20}));
    // The second and third bytes of each result pixel differ from the first, so the check shows
    // that grey is taken from the first byte alone: 11 and 21, not 99 or 98.
    const unsigned char result[] = {11, 99, 99, 21, 98, 98};
    // The target must already hold the original row, because its alpha bytes, 200 and 201, are
    // left where they are.
    unsigned char back[] = {10, 200, 20, 201};
    FromModuleRow(result, 2, 2, back);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 4),
              (std::vector<unsigned char>{11, 200, 21, 201}));
}

// Two RGBA pixels of 16 bits a channel: the first came back as served and keeps its own samples;
// the second was changed and takes the converted result with its own alpha.
TEST(DeepPixels, UnchangedPixelsKeepTheirOwnSamplesChangedOnesTheirAlpha) {
    const unsigned char served[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Only the first byte of the second pixel differs, 9 for 5. That is enough to count the whole
    // pixel as changed, so all three of its colours are taken from the converted row.
    const unsigned char received[] = {1, 2, 3, 4, 9, 6, 7, 8};
    // Two pixels of four 2-byte samples make 16 bytes. The second pixel's alpha is bytes 14 and
    // 15, which hold 15 and 16 in the original.
    std::vector<unsigned char> original(16), converted(16, 0xAA);
    for (int i = 0; i < 16; ++i)
        original[i] = static_cast<unsigned char>(i + 1);
    DeepRow row = {served, received, 4, original.data(), converted.data(), 8, 2, 2};
    KeepUnchangedPixels(row);
    std::vector<unsigned char> expected = {1,    2,    3,    4,    5,    6,    7,  8,
                                           0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 15, 16};
    EXPECT_EQ(converted, expected);
}

}  // namespace
