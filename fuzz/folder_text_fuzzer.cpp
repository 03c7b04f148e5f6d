// folder_text_fuzzer: any folder text, of any length and any bytes, through save and load.
//
// The text follows the path of the process's scratch folder, so whatever it names lies there; the
// second dot of every ".." becomes '_' so that nothing can be written outside. The scratch folder
// holds a subfolder "d/" and a file "keep", so that texts naming a real folder, or a file as a
// folder, occur.
//
// Promises checked: a whole folder text longer than kMaxSettingsFolderLength saves nothing and
// loads the defaults. A shorter one either saves (result 1, the record's bytes in folder +
// kSettingsFileName, and a load gives them back) or does not (result 0, nothing written, and a
// load gives the defaults).
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "settings/settings.h"
#include "support/fuzz_check.h"
#include "support/scratch_folder.h"

namespace {

constexpr std::size_t kMaxText = 600;
constexpr FilterSettings kSaved = {-7, 100000, 255, 0x7FFFFFFF};
constexpr FilterSettings kScrambled = {1, 2, 3, 4};

bool Equal(const FilterSettings& a, const FilterSettings& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string FolderText(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = ScratchFolder() + text.substr(0, text.find('\0'));
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] == '.' && text[i - 1] == '.') text[i] = '_';
    return text;
}

void PrepareScratchFolder() {
    static bool prepared = false;
    if (prepared) return;
    const std::string& folder = ScratchFolder();
    WriteWholeFile(folder + "keep", nullptr, 0);
    std::string sub = folder + "d";
    FUZZ_CHECK(mkdir(sub.c_str(), 0700) == 0, "cannot make %s", sub.c_str());
    prepared = true;
}

std::string FileBytes(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[64];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, count);
        std::fclose(file);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxText) return -1;
    PrepareScratchFolder();
    const std::string& scratch = ScratchFolder();
    std::string text = FolderText(data, size);
    const char* folder = text.c_str();

    g_settings = kSaved;
    int saved = SaveSettings(folder);
    FUZZ_CHECK(Equal(g_settings, kSaved), "saving changed the record (text of %zu bytes)",
               text.size());
    std::string written = ListFolder(scratch);
    g_settings = kScrambled;
    LoadSettings(folder);

    if (text.size() > kMaxSettingsFolderLength) {
        FUZZ_CHECK(saved == 0, "a text of %zu bytes saved with result %d", text.size(), saved);
    }
    if (saved == 1) {
        std::string path = text + kSettingsFileName;
        std::string bytes = FileBytes(path);
        FUZZ_CHECK(bytes.size() == kSettingsFileBytes &&
                       std::memcmp(bytes.data(), &kSaved, kSettingsFileBytes) == 0,
                   "after a save %zu bytes are at '%s'", bytes.size(), path.c_str());
        FUZZ_CHECK(Equal(g_settings, kSaved), "load after save gave %d %d %d %d from '%s'",
                   g_settings.frameWidth, g_settings.frameHeight, g_settings.tone, g_settings.blur,
                   folder);
    } else {
        FUZZ_CHECK(saved == 0, "save gave %d", saved);
        FUZZ_CHECK(written == "d, keep", "a failed save left: %s", written.c_str());
        FUZZ_CHECK(Equal(g_settings, kDefaultSettings),
                   "with nothing saved the load gave %d %d %d %d for a text of %zu bytes",
                   g_settings.frameWidth, g_settings.frameHeight, g_settings.tone, g_settings.blur,
                   text.size());
    }
    EmptyFolder(scratch, {"d", "keep"});
    return 0;
}
