// scratch_folder.cpp: the fuzzing process's private folder, over the C++ standard library.
#include "support/scratch_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/fuzz_check.h"

namespace fs = std::filesystem;

namespace {

std::string s_folder;

// Runs from atexit, where an escaping exception would end the process, hence the error_code
// overload. An abort skips it, so the folder then stays behind.
void RemoveScratchFolder() {
    std::error_code ignored;
    fs::remove_all(s_folder, ignored);
}

}  // namespace

const std::string& ScratchFolder() {
    if (s_folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "button-fuzz-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated
        // copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        FUZZ_CHECK(mkdtemp(name.data()) != nullptr, "could not make a folder from %s",
                   pattern.c_str());
        s_folder = std::string(name.data()) + "/";
        std::atexit(RemoveScratchFolder);
    }
    return s_folder;
}

// A kept folder survives but is itself emptied, and the keep list does not reach inside it:
// keeping "d" still removes "d/x". A folder that cannot be opened gives no entries and no error.
void EmptyFolder(const std::string& folder, std::initializer_list<const char*> keep) {
    std::error_code ignored;
    for (auto& entry : fs::directory_iterator(folder, ignored)) {
        std::string name = entry.path().filename().string();
        bool kept = std::any_of(keep.begin(), keep.end(), [&](const char* k) { return name == k; });
        if (kept) {
            if (entry.is_directory(ignored)) EmptyFolder(entry.path().string() + "/");
        } else {
            fs::remove_all(entry.path(), ignored);
        }
    }
}

std::string ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
        names.push_back(fs::relative(entry.path(), folder, ignored).string());
    }
    // Directory order is unspecified; sorting makes the result comparable with a fixed string,
    // such as "a, d, d/x".
    std::sort(names.begin(), names.end());
    std::string list;
    for (auto& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

void WriteWholeFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    // Truncating drops the tail of a longer earlier file, and size 0 leaves an empty file rather
    // than none. The stream closes on return.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good(), "could not write %zu bytes to %s", size, path.c_str());
}

std::int32_t ReadInt32(const std::uint8_t* data, std::size_t size, std::size_t offset,
                       std::int32_t fallback) {
    // All four bytes must be present: at offset 12, size 15 gives the fallback and size 16 reads
    // the value.
    if (size < offset + 4) return fallback;
    // Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more never shifts
    // into a signed int's sign bit. Four 0xFF bytes give -1.
    std::uint32_t value = std::uint32_t(data[offset]) | std::uint32_t(data[offset + 1]) << 8 |
                          std::uint32_t(data[offset + 2]) << 16 |
                          std::uint32_t(data[offset + 3]) << 24;
    return static_cast<std::int32_t>(value);
}
