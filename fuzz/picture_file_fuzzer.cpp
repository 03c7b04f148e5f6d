// picture_file_fuzzer: any file as a picture, through the host's decode path and on into a filter
// run, as button-host takes it.
//
// The host reads the size from the header first and refuses what the module cannot take, what is
// over its pixel limit and what would not fit its memory budget; then it decodes, serves the rows
// and takes them back. A file that does not decode must be reported with its name; one that does
// must give a size of at least one pixel, 1 to 4 channels, the size the header promised (the
// host's refusal of large pictures depends on it), every sample there, and a run that hands back
// every row; turning it upright by its EXIF orientation keeps it whole.
#include <cstdint>
#include <string>

#include "apply/apply_picture.h"
#include "apply/filter_picture.h"
#include "contract/exports.h"
#include "hostkit/module_run.h"
#include "pictures/exif_orientation.h"
#include "pictures/image.h"
#include "pictures/picture_format.h"
#include "pictures/picture_limits.h"
#include "pictures/picture_read.h"
#include "support/fuzz_check.h"
#include "support/scratch_folder.h"

namespace {

// Headers as large as the host takes are decoded, so that a file whose header or data asks for
// more memory than its picture needs is within reach: the host's own limits hold the process to
// a budget of kBudget (libFuzzer's -rss_limit_mb in scripts/fuzz.sh stops any decode that takes
// memory beyond it). Runs of the filter above kMaxFilteredPixels are left out, to stay quick.
constexpr std::int64_t kBudget = std::int64_t(1) << 30;
constexpr std::int64_t kMaxFilteredPixels = 1 << 16;

volatile unsigned s_touched;  // keeps the reads of the pixels below from being left out

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = ScratchFolder();
    const std::string path = folder + "picture";
    WriteWholeFile(path, data, size);

    PictureLimits limits;
    limits.maxMemory = kBudget;
    SetFilterBound(&limits);
    SetPictureLimits(limits);
    int headerWidth = 0, headerHeight = 0;
    FILE* file = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(file != nullptr, "the picture's file cannot be opened");
    bool known = ReadImageSize(file, &headerWidth, &headerHeight);
    std::rewind(file);
    PictureInput input;
    input.file = file;
    input.name = path;
    // As the apply command refuses them, before the decode.
    bool refused =
        known && (!FitsModule(headerWidth, headerHeight) ||
                  !PixelLimitProblem(headerWidth, headerHeight).empty() ||
                  !MemoryProblem(headerWidth, headerHeight, std::int64_t(size), nullptr).empty());
    if (refused) {
        std::fclose(file);
        return 0;
    }

    Image image;
    std::string error;
    bool read = ReadImage(input, ReadRequest(), &image, &error);
    if (!read) std::fclose(file);
    if (!read) {
        FUZZ_CHECK(image.pixels.empty() && image.wide.empty(), "a failed decode left pixels");
        FUZZ_CHECK(error.find(path) == 0, "the message does not name the file: %s", error.c_str());
        return 0;
    }
    FUZZ_CHECK(image.width > 0 && image.height > 0 && image.channels >= 1 && image.channels <= 4,
               "decoded %d x %d with %d channels", image.width, image.height, image.channels);
    std::size_t samples = std::size_t(image.width) * image.height * image.channels;
    FUZZ_CHECK(
        image.pixels.size() == samples && (image.wide.empty() || image.wide.size() == samples),
        "%zu pixel bytes and %zu 16-bit samples for %zu samples", image.pixels.size(),
        image.wide.size(), samples);
    // Every format that reads its size from the first bytes must have read it, and right.
    const PictureFormat* format = SniffFormat(data, size);
    bool sized = format != nullptr && format->size != nullptr;
    FUZZ_CHECK(!sized || (known && image.width == headerWidth && image.height == headerHeight),
               "decoded %d x %d, the header said %d x %d (%s)", image.width, image.height,
               headerWidth, headerHeight, known ? "read" : "unreadable");
    // Every byte of the picture must be there: the sanitizer stops on the first one that is not.
    for (std::size_t i = 0; i < samples; i += 61)
        s_touched += image.pixels[i];
    s_touched += image.pixels[samples - 1];
    // The metadata goes on to the writers: its orientation turn must keep the picture whole.
    TurnUpright(&image);
    FUZZ_CHECK(image.pixels.size() == samples, "the turn changed the picture's size");

    if (std::int64_t(image.width) * image.height <= kMaxFilteredPixels) {
        // The module's code is linked in: its run export is at hand without a loader.
        FilterModule module;
        module.run = reinterpret_cast<void*>(&FilterProc);
        FUZZ_CHECK(FilterImage(module, folder, &image, RowsWatch(), &error),
                   "the run over %d x %d with %d channels failed: %s", image.width, image.height,
                   image.channels, error.c_str());
    }
    FreeImage(&image);

    // A file of several pictures, read whole as for an output that holds them: every frame a
    // picture of its own, whole.
    if (format != nullptr && format->holds.frames) {
        Image all;
        ReadRequest frames;
        frames.frames = true;
        std::rewind(file);
        if (ReadImage(input, frames, &all, &error)) {
            for (const Image& frame : all.frames) {
                std::size_t count =
                    std::size_t(frame.width) * frame.height * std::size_t(frame.channels);
                FUZZ_CHECK(frame.width > 0 && frame.height > 0 && frame.pixels.size() == count &&
                               (frame.wide.empty() || frame.wide.size() == count),
                           "a frame of %d x %d with %d channels holds %zu bytes", frame.width,
                           frame.height, frame.channels, frame.pixels.size());
                s_touched += frame.pixels[count - 1];
            }
        }
        FreeImage(&all);
    }
    std::fclose(file);
    return 0;
}
