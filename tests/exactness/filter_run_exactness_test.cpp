// Whole filter runs through the loaded module against the plain reference: the reference overlay
// mixed into the image by the plain per-pixel formula, row for row, for many sizes and settings
// and for tones far outside what the options dialog gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference_overlay.h"
#include "support/loaded_module.h"
#include "support/test_files.h"

namespace {

// The host's side: an image served row by row and every row handed back, in call order.
struct Recorder {
    int width = 0;
    std::vector<std::vector<BYTE>> image;
    std::vector<int> calls;  // row + 1 for a get, -(row + 1) for a put
    std::vector<std::vector<BYTE>> put;
};
Recorder* s_recorder = nullptr;

int WINAPI GetRow(int row, int /*first*/, int /*last*/, void* buffer, int /*flag*/) {
    s_recorder->calls.push_back(row + 1);
    if (s_recorder->width > 0) {
        std::memcpy(buffer, s_recorder->image[row].data(), 3 * std::size_t(s_recorder->width));
    }
    return 1;
}

int WINAPI PutRow(int row, int /*first*/, int /*last*/, void* buffer, int /*flag*/) {
    s_recorder->calls.push_back(-(row + 1));
    auto* bytes = static_cast<const BYTE*>(buffer);
    s_recorder->put.emplace_back(bytes, bytes + 3 * std::size_t(s_recorder->width));
    return 1;
}

// The mix of one byte, as the formula stands, in 64 bits so that no tone overflows it.
BYTE Mixed(int overlay, int source, std::int64_t weight) {
    return static_cast<BYTE>(((overlay * weight + source * (100 - weight)) / 100) & 0xFF);
}

std::vector<BYTE> ReferenceRow(const std::vector<int>& overlay, const std::vector<BYTE>& source,
                               int tone) {
    std::vector<BYTE> row(source.size());
    for (size_t x = 0; x < overlay.size(); ++x) {
        std::int64_t weight = std::int64_t(std::abs(128 - overlay[x])) * tone / 128;
        for (int k = 0; k < 3; ++k)
            row[3 * x + k] = Mixed(overlay[x], source[3 * x + k], weight);
    }
    return row;
}

std::string Describe(int width, int height, const FilterSettings& s) {
    std::ostringstream text;
    text << width << " x " << height << ", settings " << s.frameWidth << ", " << s.frameHeight
         << ", " << s.tone << ", " << s.blur;
    return text.str();
}

std::string FirstDifference(const std::vector<BYTE>& got, const std::vector<BYTE>& expected) {
    for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        if (got[i] != expected[i]) {
            std::ostringstream text;
            text << "pixel " << i / 3 << " byte " << i % 3 << " is " << int(got[i]) << ", expected "
                 << int(expected[i]);
            return text.str();
        }
    }
    return got.size() == expected.size() ? "" : "row length differs";
}

class FilterRunExactness : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(LoadModule(ModulePath("button"), &module_)); }
    void TearDown() override { UnloadModule(&module_); }

    // Runs the module over a random image and compares every handed-back row with the reference.
    void ExpectLikeReference(int width, int height, FilterSettings settings, std::mt19937& random) {
        SCOPED_TRACE(Describe(width, height, settings));
        TempFolder folder;
        std::vector<unsigned char> file(sizeof settings);
        std::memcpy(file.data(), &settings, sizeof settings);
        WriteFileBytes(folder.path() + "tavrel.dat", file);

        Recorder recorder;
        recorder.width = width;
        recorder.image.assign(height, std::vector<BYTE>(3 * std::size_t(width)));
        for (auto& row : recorder.image) {
            for (BYTE& byte : row)
                byte = static_cast<BYTE>(random());
        }
        s_recorder = &recorder;
        ImageSize size = {width, height};
        GetRowProc get = GetRow;
        PutRowProc put = PutRow;
        ASSERT_EQ(module_.proc(0, &size, &put, &get, folder.path().c_str()), 1);
        s_recorder = nullptr;

        ASSERT_EQ(recorder.calls.size(), 2 * std::size_t(height));
        for (int row = 0; row < height; ++row) {
            ASSERT_EQ(recorder.calls[2 * row], row + 1) << "get of row " << row;
            ASSERT_EQ(recorder.calls[2 * row + 1], -(row + 1)) << "put of row " << row;
        }
        GreyRows overlay = ReferenceOverlay(width, height, settings);
        for (int row = 0; row < height; ++row) {
            std::vector<BYTE> expected =
                ReferenceRow(overlay[row], recorder.image[row], settings.tone);
            ASSERT_EQ(FirstDifference(recorder.put[row], expected), "") << "row " << row;
        }
    }

    LoadedModule module_;
};

const int kTones[] = {0,   1,   2,   49,   50, 99,    100,     101,
                      127, 128, 129, 1000, -1, -1000, INT_MAX, INT_MIN};

TEST_F(FilterRunExactness, EveryToneOverFramedImages) {
    std::mt19937 random(99);
    for (int tone : kTones) {
        ExpectLikeReference(67, 45, {12, 12, tone, 1}, random);
        ExpectLikeReference(40, 70, {3, 9, tone, 10}, random);
        ExpectLikeReference(5, 4, {1, 1, tone, 0}, random);
    }
}

TEST_F(FilterRunExactness, RandomSizesAndSettings) {
    std::mt19937 random(4242);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int n = 0; n < 120; ++n) {
        int width = n % 5 == 0 ? pick(0, 3) : pick(0, 90);
        int height = n % 6 == 0 ? pick(0, 3) : pick(0, 60);
        FilterSettings settings = {pick(-2, width + 3), pick(-2, height + 3),
                                   kTones[pick(0, int(std::size(kTones)) - 1)], pick(-1, 12)};
        ExpectLikeReference(width, height, settings, random);
    }
}

// Bands and edges wide enough that whole blocks of a row are mid-grey and others are not, with the
// row's end falling in the middle of a block.
TEST_F(FilterRunExactness, WideRowsWithFlatAndFramedStretches) {
    std::mt19937 random(5);
    for (int width : {255, 256, 257, 300, 301}) {
        for (int tone : {1, 50, 100, 101, -5}) {
            ExpectLikeReference(width, 30, {20, 5, tone, 3}, random);
            ExpectLikeReference(width, 9, {1, 1, tone, 0}, random);
        }
    }
}

// The largest blur a settings file can hold ends once the passes settle.
TEST_F(FilterRunExactness, LargestBlurFinishes) {
    std::mt19937 random(1);
    ExpectLikeReference(30, 20, {3, 3, 50, INT_MAX}, random);
}

}  // namespace
