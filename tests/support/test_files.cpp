// test_files.cpp: temporary folders and whole-file helpers over the C++ standard library.
#include "support/test_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::random_device random;
    fs::path base = fs::temp_directory_path();
    fs::path folder;
    do {
        folder = base / ("button-test-" + std::to_string(random()));
    } while (!fs::create_directory(folder));
    path_ = folder.string() + static_cast<char>(fs::path::preferred_separator);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Make read-only entries removable again, but never through a link: a test may leave a link
    // to a device, whose permissions are not ours to change.
    for (auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
        if (entry.is_symlink(ignored)) continue;
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

bool FileExists(const std::string& path) {
    return fs::exists(path);
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void SetReadOnly(const std::string& path, bool readOnly) {
    auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(path, write, readOnly ? fs::perm_options::remove : fs::perm_options::add);
}
