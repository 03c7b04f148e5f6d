// settings_file_fuzzer: any settings file, 0 to 64 bytes, then a filter run on a small image.
//
// The file's bytes are trusted as they stand, so every value reaches the bevel builder and the
// blend. The run must still go through every row, hold nothing afterwards, and leave the record
// as the file's bytes laid over what it held before (the defaults, loaded first so that each input
// starts from the same record).
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/linux/seams.h"
#include "settings/settings.h"
#include "support/fuzz_check.h"
#include "support/row_host.h"
#include "support/scratch_folder.h"

namespace {

constexpr std::size_t kMaxFileBytes = 64;
constexpr int kWidth = 13;
constexpr int kHeight = 9;
// Each smoothing pass is a sweep over the image and the file may ask for 2^31 - 1 of them; the
// time that takes is the file's request, not a fault, so larger counts are folded below this.
constexpr std::int32_t kMaxPasses = 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxFileBytes) return -1;
    const std::string& folder = ScratchFolder();
    const std::string path = folder + kSettingsFileName;
    EmptyFolder(folder);
    LoadSettings(folder.c_str());
    FUZZ_CHECK(SameSettings(g_settings, kDefaultSettings), "no file, yet the record is %d %d %d %d",
               g_settings.frameWidth, g_settings.frameHeight, g_settings.tone, g_settings.blur);

    std::uint8_t file[kMaxFileBytes];
    std::memcpy(file, data, size);
    std::int32_t blur = ReadInt32(file, size, 12, kDefaultSettings.blur);
    if (blur > kMaxPasses) {
        blur %= kMaxPasses;
        for (int i = 0; i < 4; ++i)
            file[12 + i] = static_cast<std::uint8_t>(blur >> (8 * i));
    }
    WriteWholeFile(path, file, size);

    FilterSettings expected = kDefaultSettings;
    std::memcpy(&expected, file, size < sizeof expected ? size : sizeof expected);

    int liveBefore = PlatformLiveBlocks();
    WatchedRun run = RunFilterOnImage(kWidth, kHeight, folder.c_str());
    FUZZ_CHECK(run.result == 1, "run gave %d for settings %d %d %d %d", run.result,
               expected.frameWidth, expected.frameHeight, expected.tone, expected.blur);
    FUZZ_CHECK(run.problem.empty(), "%s", run.problem.c_str());
    FUZZ_CHECK(run.gets == kHeight && run.puts == kHeight, "%d gets and %d puts for %d rows",
               run.gets, run.puts, kHeight);
    FUZZ_CHECK(PlatformLiveBlocks() == liveBefore, "%d blocks live after the run, %d before",
               PlatformLiveBlocks(), liveBefore);
    FUZZ_CHECK(SameSettings(g_settings, expected), "record %d %d %d %d, file gives %d %d %d %d",
               g_settings.frameWidth, g_settings.frameHeight, g_settings.tone, g_settings.blur,
               expected.frameWidth, expected.frameHeight, expected.tone, expected.blur);
    if (expected.tone == 0) {
        FUZZ_CHECK(run.unchanged, "tone 0 changed the image (frame %d x %d, blur %d)",
                   expected.frameWidth, expected.frameHeight, expected.blur);
    }
    FUZZ_CHECK(ListFolder(folder) == kSettingsFileName, "the folder holds: %s",
               ListFolder(folder).c_str());
    return 0;
}
