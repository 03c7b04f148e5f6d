// image_size_fuzzer: the image's width and height and the four settings as raw 32-bit values,
// through FilterProc with a host that serves rows.
//
// Sizes whose row buffer (6w + 100), overlay (40 + h * stride) or scratch block (9w + 100) leave
// the signed 32-bit range, and negative sizes, must be refused at once: result 0, no row asked for,
// and not one block allocated on the way, so that refusing a size costs nothing. Sizes that fit
// must go through every row. Sizes that fit but would take this process more memory or time than a
// fuzzing run affords are folded down, and so is a smoothing count whose sweeps would; everything
// else reaches the module as the bytes give it.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "hostkit/settings_store.h"
#include "platform/linux/seams.h"
#include "settings/settings.h"
#include "support/fuzz_check.h"
#include "support/row_host.h"
#include "support/scratch_folder.h"

namespace {

constexpr std::int64_t kMaxBytes = 1 << 20;       // the three blocks together
constexpr std::int64_t kMaxPixelSteps = 1 << 15;  // (width + 1) * height * (passes + 1)
constexpr std::int32_t kFoldedSide = 131;

std::int64_t Stride(std::int64_t width) {
    return (width * 24 + 31) / 32 * 4;
}

// The size rule written out again from the blocks' own formulas, in 64 bits, rather than taken
// from overlay/overlay_bitmap.h: an independent oracle for the module's rule.
bool SizesFit(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0) return false;
    return 6 * width + 100 <= INT_MAX && 9 * width + 100 <= INT_MAX &&
           40 + height * Stride(width) <= INT_MAX && width * 24 + 31 <= INT_MAX;
}

std::int64_t BytesNeeded(std::int64_t width, std::int64_t height) {
    return 6 * width + 100 + 9 * width + 100 + 40 + height * Stride(width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 24) return -1;
    std::int32_t width = ReadInt32(data, size, 0, 0);
    std::int32_t height = ReadInt32(data, size, 4, 0);
    FilterSettings settings = {ReadInt32(data, size, 8, kDefaultSettings.frameWidth),
                               ReadInt32(data, size, 12, kDefaultSettings.frameHeight),
                               ReadInt32(data, size, 16, kDefaultSettings.tone),
                               ReadInt32(data, size, 20, kDefaultSettings.blur)};

    bool fits = SizesFit(width, height);
    // Every row costs a row call each way and a pass over its pixels, also when it has none.
    auto work = [&] { return (std::int64_t(width) + 1) * height; };
    if (fits && (BytesNeeded(width, height) > kMaxBytes || work() > kMaxPixelSteps)) {
        width %= kFoldedSide;
        height %= kFoldedSide;
    }
    std::int64_t rowWork = fits ? work() : 0;
    if (settings.blur > 0 && rowWork * (std::int64_t(settings.blur) + 1) > kMaxPixelSteps) {
        std::int64_t passes = std::max<std::int64_t>(1, kMaxPixelSteps / (rowWork + 1));
        settings.blur = static_cast<std::int32_t>(settings.blur % passes);
    }

    const std::string& folder = ScratchFolder();
    std::string error;
    FUZZ_CHECK(WriteSettingsFile(folder, settings, &error), "%s", error.c_str());
    int liveBefore = PlatformLiveBlocks();
    int callsBefore = PlatformAllocationCalls();
    WatchedRun run = RunFilterOnImage(width, height, folder.c_str());
    FUZZ_CHECK(run.problem.empty(), "%s", run.problem.c_str());
    FUZZ_CHECK(PlatformLiveBlocks() == liveBefore,
               "%d blocks live after a run of %d x %d, %d before", PlatformLiveBlocks(), width,
               height, liveBefore);
    if (!fits) {
        FUZZ_CHECK(run.result == 0 && run.gets == 0 && run.puts == 0,
                   "%d x %d gave %d after %d gets and %d puts; it cannot be held", width, height,
                   run.result, run.gets, run.puts);
        FUZZ_CHECK(PlatformAllocationCalls() == callsBefore,
                   "%d x %d cannot be held, yet %d blocks were asked for before it was refused",
                   width, height, PlatformAllocationCalls() - callsBefore);
        return 0;
    }
    FUZZ_CHECK(run.result == 1 && run.gets == height && run.puts == height,
               "%d x %d (frame %d x %d, tone %d, blur %d) gave %d after %d gets and %d puts", width,
               height, settings.frameWidth, settings.frameHeight, settings.tone, settings.blur,
               run.result, run.gets, run.puts);
    if (settings.tone == 0) {
        FUZZ_CHECK(run.unchanged, "tone 0 changed a %d x %d image", width, height);
    }
    return 0;
}
