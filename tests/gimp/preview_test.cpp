// The plug-in's preview against the real run: for any part of the picture on screen, the preview
// must show exactly what the filter makes of those pixels when it runs over the whole picture.
//
// The yardstick is the loaded module run over the whole picture by the suites' recording host,
// which shares no code with the preview's rendering; the plug-in's layouts (grey, alpha) are
// turned into the module's rows by hand here.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "preview_queue.h"
#include "preview_render.h"
#include "preview_view.h"
#include "support/loaded_module.h"
#include "support/recording_host.h"
#include "support/test_files.h"

namespace {

constexpr int kWidth = 211;
constexpr int kHeight = 157;

// A picture of the given layout whose samples vary with place and channel.
std::vector<unsigned char> Picture(int channels) {
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i * 131 + (i / 7) * 29 + 17) % 256;
    return pixels;
}

// The whole picture through the module, as the plug-in's real run serves it: colour channels to
// the module (grey three times), channel 0 or all three back, alpha as it was.
std::vector<unsigned char> WholeRun(const LoadedModule& module, const std::string& folder,
                                    const std::vector<unsigned char>& picture, int channels) {
    int colours = channels <= 2 ? 1 : 3;
    ImageRows rows(kHeight, std::vector<int>(3 * kWidth));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                rows[y][3 * x + c] = picture[(size_t(y) * kWidth + x) * channels + c % colours];
            }
        }
    }
    ServeImage(kWidth, rows);
    EXPECT_EQ(RunFilter(module, ImageSize{kWidth, kHeight}, folder), 1);
    std::vector<unsigned char> result = picture;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < colours; ++c) {
                result[(size_t(y) * kWidth + x) * channels + c] = Host().output[y][3 * x + c];
            }
        }
    }
    return result;
}

std::unique_ptr<PreviewJob> JobFor(const std::vector<unsigned char>& picture, int channels,
                                   FilterSettings settings, int left, int top, int width,
                                   int height) {
    auto job = std::make_unique<PreviewJob>();
    *job = PreviewJob{kWidth, kHeight, left, top, width, height, channels, settings, {}, ""};
    for (int y = top; y < top + height; ++y) {
        auto row = picture.begin() + long((size_t(y) * kWidth + left) * channels);
        job->pixels.insert(job->pixels.end(), row, row + long(width) * channels);
    }
    return job;
}

// Where the job's pixels differ from the same part of expected: "" when nowhere.
std::string FirstDifference(const PreviewJob& job, const std::vector<unsigned char>& expected) {
    for (int y = 0; y < job.height; ++y) {
        for (int x = 0; x < job.width * job.channels; ++x) {
            int got = job.pixels[size_t(y) * job.width * job.channels + x];
            int want =
                expected[(size_t(job.top + y) * kWidth + job.left) * job.channels + size_t(x)];
            if (got != want) {
                return "pixel (" + std::to_string(job.left + x / job.channels) + ", " +
                       std::to_string(job.top + y) + ") channel " +
                       std::to_string(x % job.channels) + ": preview " + std::to_string(got) +
                       ", whole run " + std::to_string(want);
            }
        }
    }
    return "";
}

class PreviewTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(LoadModule(ModulePath("button"), &reference_));
        std::string error;
        ASSERT_TRUE(LoadFilterModule(ModulePath("button"), &module_, &error)) << error;
    }
    void TearDown() override {
        UnloadFilterModule(&module_);
        UnloadModule(&reference_);
    }
    std::vector<unsigned char> Expected(const std::vector<unsigned char>& picture, int channels,
                                        FilterSettings s) {
        StoreSettings(settings_.path(), {s.frameWidth, s.frameHeight, s.tone, s.blur});
        return WholeRun(reference_, settings_.path(), picture, channels);
    }
    LoadedModule reference_;
    FilterModule module_;
    TempFolder settings_;  // the yardstick's settings
    TempFolder scratch_;   // the preview's private folder
};

struct Area {
    int left, top, width, height;
    const char* what;
};

// Parts of the picture a preview can show: on the bands, the edges and their corners, inside,
// one pixel, one row, and the whole picture.
const Area kAreas[] = {
    {0, 0, 60, 40, "top left corner"}, {150, 110, 61, 47, "bottom right corner"},
    {70, 50, 80, 60, "inside"},        {0, 60, 211, 30, "a strip across"},
    {100, 0, 1, 157, "one column"},    {205, 3, 6, 1, "one row at the right edge"},
    {105, 78, 1, 1, "one pixel"},      {0, 0, kWidth, kHeight, "the whole picture"},
};

const FilterSettings kSettings[] = {
    {12, 12, 50, 1}, {100, 100, 100, 10}, {1, 30, 77, 0}, {25, 3, 0, 4}};

TEST_F(PreviewTest, ShowsWhatTheWholeRunMakesOfTheVisiblePixelsInEveryLayout) {
    for (int channels = 1; channels <= 4; ++channels) {
        std::vector<unsigned char> picture = Picture(channels);
        for (const FilterSettings& s : kSettings) {
            std::vector<unsigned char> expected = Expected(picture, channels, s);
            for (const Area& a : kAreas) {
                SCOPED_TRACE(testing::Message()
                             << channels << " channels, settings " << s.frameWidth << " "
                             << s.frameHeight << " " << s.tone << " " << s.blur << ", " << a.what);
                auto job = JobFor(picture, channels, s, a.left, a.top, a.width, a.height);
                ASSERT_TRUE(RenderPreview(module_, scratch_.path(), job.get())) << job->error;
                EXPECT_EQ(FirstDifference(*job, expected), "");
            }
        }
    }
}

// Selection weights over the picture: an ellipse, solid inside, fading over its last pixels, and
// nothing outside.
std::vector<float> EllipseMask() {
    std::vector<float> weights(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            double dx = (x - 105.0) / 90, dy = (y - 80.0) / 70;
            double inside = (1.0 - (dx * dx + dy * dy)) * 8;
            weights[size_t(y) * kWidth + x] = float(std::min(1.0, std::max(0.0, inside)));
        }
    }
    return weights;
}

template <typename T>
std::vector<T> PartOf(const std::vector<T>& whole, int channels, const AreaPart& part) {
    std::vector<T> pixels;
    for (int y = part.top; y < part.top + part.height; ++y) {
        auto row = whole.begin() + long((size_t(y) * kWidth + part.left) * channels);
        pixels.insert(pixels.end(), row, row + long(part.width) * channels);
    }
    return pixels;
}

// The plug-in mixes in linear light through GIMP's own conversions; here levels stand for
// themselves, which is all that matching the parts with the whole needs.
void Mixed(const std::vector<unsigned char>& original, const std::vector<float>& weights,
           int channels, std::vector<unsigned char>* result) {
    std::vector<float> plain(original.begin(), original.end());
    std::vector<float> filtered(result->begin(), result->end());
    MixBySelection(plain, weights, channels, &filtered);
    for (size_t i = 0; i < filtered.size(); ++i)
        (*result)[i] = static_cast<unsigned char>(std::lround(filtered[i]));
}

// Which area pixels a preview pixel stands for: 1:1 the same, enlarged the one it lies in,
// reduced the run it covers, at the area's ends too.
TEST(PreviewSpanTest, EachPreviewPixelStandsForTheAreaPixelsUnderIt) {
    struct Case {
        int extent, shown;
        double factor;
        int offset, pixel, first, end;
        const char* what;
    } cases[] = {
        {100, 100, 1, 0, 0, 0, 1, "1:1, first"},
        {100, 100, 1, 0, 99, 99, 100, "1:1, last"},
        {100, 100, 2, 0, 0, 0, 1, "x2, first"},
        {100, 100, 2, 0, 1, 0, 1, "x2, second"},
        {100, 100, 2, 100, 99, 99, 100, "x2 scrolled to the end"},
        {100, 50, 1, 0, 0, 0, 2, "halved, first"},
        {100, 50, 1, 0, 49, 98, 100, "halved, last"},
        {100, 30, 1, 0, 29, 96, 100, "a third and a bit, last"},
        {100, 40, 2, 40, 0, 50, 51, "reduced, scrolled"},
    };
    for (const Case& c : cases) {
        int first, end;
        PreviewSpan(c.extent, c.shown, c.factor, c.offset, c.pixel, &first, &end);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
    }
}

// The zoom preview's pixels for a view: the render of the part shown, mixed by the selection and
// scaled, against the whole run mixed by the same selection and scaled from the whole picture.
TEST_F(PreviewTest, ZoomedViewsWithASelectionShowTheWholeRunMixedBySelection) {
    const PreviewView views[] = {
        {211, 157, 1, 0, 0},      // the whole picture at 1:1
        {80, 60, 1, 0, 0},        // reduced to fit
        {100, 70, 2, 0, 0},       // enlarged, at the top left
        {100, 70, 2.5, 150, 80},  // enlarged, scrolled inside
        {90, 90, 3, 180, 180},    // enlarged, at the bottom right
        {120, 60, 1.5, 60, 30},   // reduced, scrolled
    };
    std::vector<float> weights = EllipseMask();
    for (int channels : {1, 4}) {
        std::vector<unsigned char> picture = Picture(channels);
        for (const FilterSettings& s : {kSettings[0], kSettings[2]}) {
            std::vector<unsigned char> whole = Expected(picture, channels, s);
            Mixed(picture, weights, channels, &whole);
            for (const PreviewView& view : views) {
                SCOPED_TRACE(testing::Message()
                             << channels << " channels, tone " << s.tone << ", view " << view.width
                             << " x " << view.height << " at " << view.factor << " from "
                             << view.xoff << ", " << view.yoff);
                AreaPart part = ShownPart(view, kWidth, kHeight);
                ASSERT_GT(part.width, 0);
                ASSERT_GT(part.height, 0);
                auto job =
                    JobFor(picture, channels, s, part.left, part.top, part.width, part.height);
                std::vector<unsigned char> original = job->pixels;
                ASSERT_TRUE(RenderPreview(module_, scratch_.path(), job.get())) << job->error;
                Mixed(original, PartOf(weights, 1, part), channels, &job->pixels);
                std::vector<unsigned char> shown =
                    ScaleToView(job->pixels, channels, part, view, kWidth, kHeight);
                std::vector<unsigned char> expected = ScaleToView(
                    whole, channels, AreaPart{0, 0, kWidth, kHeight}, view, kWidth, kHeight);
                ASSERT_EQ(shown.size(), expected.size());
                size_t differ = 0;
                while (differ < shown.size() && shown[differ] == expected[differ])
                    ++differ;
                EXPECT_EQ(differ, shown.size())
                    << "first difference at preview pixel " << differ / channels % view.width
                    << ", " << differ / channels / view.width;
            }
        }
    }
}

std::unique_ptr<PreviewJob> WaitForPreview(PreviewQueue* queue) {
    for (int i = 0; i < 2000; ++i) {
        if (auto done = CollectPreview(queue)) return done;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

// Requests made while a render runs: only the newest of them is rendered after it.
TEST_F(PreviewTest, QueueRendersTheNewestRequestAndDropsTheStaleOnes) {
    std::vector<unsigned char> picture = Picture(3);
    PreviewQueue queue;
    queue.module = &module_;
    queue.scratchFolder = scratch_.path();
    const FilterSettings first = {5, 5, 40, 0}, stale = {6, 6, 60, 1}, newest = {30, 9, 90, 2};
    QueuePreview(&queue, JobFor(picture, 3, first, 0, 0, 50, 50));
    QueuePreview(&queue, JobFor(picture, 3, stale, 0, 0, 50, 50));
    QueuePreview(&queue, JobFor(picture, 3, newest, 0, 0, 50, 50));

    std::vector<std::unique_ptr<PreviewJob>> done;
    while (PreviewsPending(queue)) {
        auto job = WaitForPreview(&queue);
        ASSERT_NE(job, nullptr) << "a render did not finish";
        done.push_back(std::move(job));
    }
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0]->settings.tone, first.tone);
    EXPECT_EQ(done[1]->settings.tone, newest.tone);
    EXPECT_EQ(FirstDifference(*done[0], Expected(picture, 3, first)), "");
    EXPECT_EQ(FirstDifference(*done[1], Expected(picture, 3, newest)), "");
    StopPreviews(&queue);
}

}  // namespace
