// bench_host.cpp: the benchmarks' host: image, row functions, settings folders, loaded module.
#include "bench_host.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "hostkit/settings_store.h"
#include "support/loaded_module.h"

namespace {

// Borrowed, not owned: UseBenchImage sets it, and the image must outlive every row call made
// through the functions below.
BenchImage* s_image = nullptr;

// Rows are packed without padding, so at width 1024 row 2 starts at byte 2 * 3 * 1024 = 6144.
std::size_t RowOffset(int row) {
    return std::size_t(row) * 3 * std::size_t(s_image->size.width);
}

// The column range and flag are ignored: a whole row is copied each time, so buffer must hold 3 *
// width bytes.
int WINAPI GetRow(int row, int /*first*/, int /*last*/, void* buffer, int /*flag*/) {
    std::memcpy(buffer, &s_image->source[RowOffset(row)], 3 * std::size_t(s_image->size.width));
    return 1;
}

int WINAPI PutRow(int row, int /*first*/, int /*last*/, void* buffer, int /*flag*/) {
    std::memcpy(&s_image->result[RowOffset(row)], buffer, 3 * std::size_t(s_image->size.width));
    return 1;
}

}  // namespace

GetRowProc g_benchGetRow = GetRow;
PutRowProc g_benchPutRow = PutRow;

void UseBenchImage(BenchImage* image, int width, int height) {
    image->size = {width, height};
    std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    image->source.resize(bytes);
    image->result.assign(bytes, 0);
    // The fixed seed gives the same pixels on every run, which keeps timings comparable. The
    // multiplication wraps modulo 2^32, and the top byte is used because the low bits of such a
    // generator repeat quickly.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < bytes; ++i) {
        seed = seed * 1103515245u + 12345u;
        image->source[i] = static_cast<BYTE>(seed >> 24);
    }
    s_image = image;
}

void PassThroughRun(const ImageSize* size, PutRowProc* putRow, GetRowProc* getRow) {
    int width = size->width;
    auto* buffer = static_cast<BYTE*>(std::calloc(std::size_t(width) * 3 + 100, 1));
    for (int row = 0; row < size->height; ++row) {
        (*getRow)(row, 0, width - 1, buffer, -1);
        (*putRow)(row, 0, width - 1, buffer, -1);
    }
    std::free(buffer);
}

std::string SettingsFolder(const FilterSettings& settings) {
    // Keyed by the four values, so {12, 12, 50, 1} becomes "12,12,50,1". The process id in the
    // folder name keeps simultaneous runs apart.
    static std::map<std::string, std::string> folders;
    std::string key = std::to_string(settings.frameWidth) + "," +
                      std::to_string(settings.frameHeight) + "," + std::to_string(settings.tone) +
                      "," + std::to_string(settings.blur);
    auto found = folders.find(key);
    if (found != folders.end()) return found->second;
    std::string folder = (std::filesystem::temp_directory_path() /
                          ("button-bench-" + std::to_string(getpid()) + "-" + key))
                             .string() +
                         "/";
    std::string error;
    if (!WriteSettingsFile(folder, settings, &error)) {
        std::fprintf(stderr, "button-bench: %s\n", error.c_str());
        std::exit(2);
    }
    // Reached only after a successful write, so a remembered folder had its settings file written.
    folders[key] = folder;
    return folder;
}

decltype(&FilterProc) LoadedFilterProc() {
    // Static, so the module is kept between calls; a non-null proc marks it as loaded and later
    // calls skip the loading.
    static LoadedModule module;
    if (module.proc != nullptr) return module.proc;
    std::string path = ModulePath("button");
    if (!LoadModule(path, &module)) {
        std::fprintf(stderr, "button-bench: cannot load the filter from %s\n", path.c_str());
        std::exit(2);
    }
    return module.proc;
}
