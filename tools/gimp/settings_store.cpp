// settings_store.cpp: sixteen little-endian bytes, their folders and bounds.
#include "settings_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Converts four 32-bit settings to and from the bytes of a small file, checks them against their
// bounds and manages the folders that hold the file. Reading, writing and checking all reach the
// values through Field, which fixes their order. MakeScratchFolder combines the length check with
// WriteSettingsFolder, and RemoveScratchFolder undoes it. Failures come back as messages built
// from errno, so the text must be taken before another call changes it.
std::string ErrorText() {
    return std::strerror(errno);
}

// The record's fields in file order.
std::int32_t* Field(FilterSettings* values, int index) {
    // The bounds table in OutOfBounds is matched by the same index, so a change of order here must
    // be made there too. index must be 0 to 3.
    std::int32_t* fields[4] = {&values->frameWidth, &values->frameHeight, &values->tone,
                               &values->blur};
    return fields[index];
}

bool MakeFolders(const std::string& folder, std::string* error) {
    // Starting at 1 skips the root's slash: "/a/b/" makes "/a", then "/a/b". A name after the last
    // slash is not created, hence the required final '/'.
    for (size_t end = folder.find('/', 1); end != std::string::npos;
         end = folder.find('/', end + 1)) {
        std::string part = folder.substr(0, end);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = "cannot create the folder " + part + ": " + ErrorText();
            return false;
        }
    }
    return true;
}

}  // namespace

FilterSettings ReadSettingsFolder(const std::string& folder) {
    FILE* file = std::fopen((folder + kSettingsFileName).c_str(), "rb");
    // Any failure to open the file leads here, not just its absence.
    if (file == nullptr) return kDefaultSettings;
    unsigned char bytes[kSettingsFileBytes] = {};
    size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    (void)got;  // a short file leaves zeros, as in a freshly loaded module
    FilterSettings values;
    for (int i = 0; i < 4; ++i) {
        const unsigned char* b = bytes + 4 * i;
        // Built byte by byte, so the machine's own byte order does not matter: 44, 1, 0, 0 gives
        // 44 + 256 = 300.
        std::uint32_t v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                          std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
        *Field(&values, i) = static_cast<std::int32_t>(v);
    }
    return values;
}

bool WriteSettingsFolder(const std::string& folder, const FilterSettings& values,
                         std::string* error) {
    if (!MakeFolders(folder, error)) return false;
    // Field takes a non-const pointer, so the values are read from a copy.
    FilterSettings copy = values;
    unsigned char bytes[kSettingsFileBytes];
    for (int i = 0; i < 4; ++i) {
        std::uint32_t v = static_cast<std::uint32_t>(*Field(&copy, i));
        for (int k = 0; k < 4; ++k)
            bytes[4 * i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    std::string path = folder + kSettingsFileName;
    // The temporary file lies in the same folder because rename cannot cross file systems. Readers
    // find the old file or the whole new one, never a half-written one.
    std::string temporary = path + ".XXXXXX";
    // mkstemp puts the real name into temporary, which rename and unlink then use.
    int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0) {
        *error = "cannot write " + path + ": " + ErrorText();
        return false;
    }
    bool written = write(descriptor, bytes, sizeof bytes) == ssize_t(sizeof bytes);
    // close stands first so that the descriptor is released even after a failed write.
    written = close(descriptor) == 0 && written;
    // After a failed write the rename is not tried, and the earlier settings file stays in place.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + ErrorText();
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string FolderTooLong(const std::string& folder) {
    if (folder.size() <= size_t(kMaxSettingsFolderLength)) return "";
    return "the settings folder " + folder + " is " + std::to_string(folder.size()) +
           " bytes long; the filter takes at most " + std::to_string(kMaxSettingsFolderLength);
}

std::string OutOfBounds(const FilterSettings& values) {
    struct Bound {
        const char* name;
        SettingRange range;
    };
    const Bound bounds[4] = {{"width", kFrameRange},
                             {"height", kFrameRange},
                             {"tone", kToneRange},
                             {"blur", kBlurRange}};
    FilterSettings copy = values;
    for (int i = 0; i < 4; ++i) {
        std::int32_t v = *Field(&copy, i);
        // Both bounds are themselves allowed values.
        if (v < bounds[i].range.lower || v > bounds[i].range.upper) {
            return std::string(bounds[i].name) + " must be " +
                   std::to_string(bounds[i].range.lower) + " to " +
                   std::to_string(bounds[i].range.upper) + ", not " + std::to_string(v);
        }
    }
    return "";
}

bool MakeScratchFolder(const std::string& parent, const FilterSettings& values, std::string* folder,
                       std::string* error) {
    std::string pattern = parent;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += "button-XXXXXX";
    // mkdtemp fills in the X's within pattern and creates the folder for its owner alone.
    if (mkdtemp(&pattern[0]) == nullptr) {
        *error =
            "cannot create a folder for the filter's settings in " + parent + ": " + ErrorText();
        return false;
    }
    std::string made = pattern + '/';
    std::string problem = FolderTooLong(made);
    // problem carries the message of whichever check fails, and *folder is set on success only.
    if (problem.empty() && WriteSettingsFolder(made, values, &problem)) {
        *folder = made;
        return true;
    }
    // Runs after either failure; if no settings file was written, its unlink simply fails and
    // rmdir still removes the folder.
    RemoveScratchFolder(made);
    *error = problem;
    return false;
}

void RemoveScratchFolder(const std::string& folder) {
    // The file goes first because rmdir removes only empty folders.
    unlink((folder + kSettingsFileName).c_str());
    rmdir(folder.c_str());
}
