// parity_host.cpp: a minimal host for comparing the two builds of the module.
//
// Usage: module_parity FOLDER (ending with a separator). For each settings case in turn it writes
// FOLDER's tavrel.dat (or removes it, for the defaults), runs the filter over a fixed image and
// writes to standard output the case's result as 4 bytes little-endian and then every row it got
// back. The same program built for Windows and natively must print the same bytes.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "support/loaded_module.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

int s_width = 0;
std::vector<unsigned char> s_image;   // the source image, rows of 3 * s_width bytes
std::vector<unsigned char> s_output;  // rows as handed back

int WINAPI GetRow(int row, int, int, void* buffer, int) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < 3 * s_width; ++i)
        bytes[i] = s_image[3 * s_width * row + i];
    return 1;
}

int WINAPI PutRow(int row, int, int, void* buffer, int) {
    auto* bytes = static_cast<const unsigned char*>(buffer);
    for (int i = 0; i < 3 * s_width; ++i)
        s_output[3 * s_width * row + i] = bytes[i];
    return 1;
}

struct Case {
    bool file;  // false: no settings file, so the defaults apply
    int settings[4];
    int width;
    int height;
};

bool WriteSettings(const std::string& path, const int* settings) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) {
        bytes[i] =
            static_cast<unsigned char>(static_cast<unsigned int>(settings[i / 4]) >> (8 * (i % 4)));
    }
    bool written = std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
    return std::fclose(file) == 0 && written;
}

void WriteInt(int value) {
    for (int i = 0; i < 4; ++i) {
        std::putchar(static_cast<int>((static_cast<unsigned int>(value) >> (8 * i)) & 0xFF));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SETTINGS_FOLDER\n", argv[0]);
        return 2;
    }
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::string folder = argv[1];
    const std::string settingsPath = folder + "tavrel.dat";
    LoadedModule module;
    if (!LoadModule(ModulePath("button"), &module)) {
        std::fprintf(stderr, "cannot load %s\n", ModulePath("button").c_str());
        return 1;
    }

    const Case cases[] = {
        {false, {0, 0, 0, 0}, 61, 47},      {true, {1, 1, 50, 0}, 6, 5},
        {true, {3, 2, 100, 2}, 23, 17},     {true, {12, 12, 50, 1}, 10, 14},
        {true, {8, 3, 75, 5}, 40, 30},      {true, {40, 40, 60, 3}, 13, 9},
        {true, {5, 5, INT_MIN, 1}, 19, 11}, {true, {5, 5, INT_MAX, 1}, 19, 11},
        {true, {5, 5, -37, 0}, 19, 11},     {true, {2, 2, 50, 1}, 1, 1},
        {true, {2, 2, 50, 1}, 0, 4},
    };
    for (const Case& c : cases) {
        std::remove(settingsPath.c_str());
        if (c.file && !WriteSettings(settingsPath, c.settings)) {
            std::fprintf(stderr, "cannot write %s\n", settingsPath.c_str());
            return 1;
        }
        s_width = c.width;
        s_image.assign(3 * std::size_t(c.width) * c.height, 0);
        for (std::size_t i = 0; i < s_image.size(); ++i) {
            s_image[i] = static_cast<unsigned char>((i * 29 + (i / 7) * 13) % 256);
        }
        s_output.assign(s_image.size(), 0);
        GetRowProc getRow = &GetRow;
        PutRowProc putRow = &PutRow;
        ImageSize size = {c.width, c.height};
        WriteInt(module.proc(0, &size, &putRow, &getRow, folder.c_str()));
        std::fwrite(s_output.data(), 1, s_output.size(), stdout);
    }
    std::remove(settingsPath.c_str());
    UnloadModule(&module);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
