// settings_store.cpp: sixteen little-endian bytes, their bounds and their folders.
#include "hostkit/settings_store.h"

#include <cstdio>

#include "hostkit/file_paths.h"
#include "hostkit/os/os_settings.h"

// Turns a settings file into a FilterSettings and back, checks values and folder texts, and makes
// scratch folders that hold a settings file. InspectSettingsFile does the reading for both
// ReadSettingsFile and ChangeSettingsFile, and WriteSettingsFile the writing for
// ChangeSettingsFile and MakeScratchFolder. The values pass through the setting table by index, so
// the table's row order is the file's order. Folder texts must end with a separator, as the file's
// name is appended directly.
SettingsFileRead InspectSettingsFile(const std::string& folder) {
    SettingsFileRead read;
    unsigned char bytes[kSettingsFileBytes] = {};
    std::size_t got = 0;
    int status = ReadSmallFile(folder + kSettingsFileName, bytes, sizeof bytes, &got, &read.length,
                               &read.error);
    if (status == 0) return read;
    if (status < 0) {
        read.state = SettingsFileState::kUnreadable;
        return read;
    }
    // A longer file counts as whole too; the bytes after the record are not looked at.
    read.state = got < sizeof bytes ? SettingsFileState::kShort : SettingsFileState::kWhole;
    // A short file leaves zeros, as in a freshly loaded module.
    for (int i = 0; i < 4; ++i) {
        const unsigned char* b = bytes + 4 * i;
        // Each byte is widened to unsigned before its shift, so a high last byte does not shift
        // into a sign bit. 2C 01 00 00 gives 44 + 256 = 300, and FF FF FF FF gives -1.
        std::uint32_t v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                          std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
        SetSettingValue(&read.values, i, static_cast<std::int32_t>(v));
    }
    return read;
}

FilterSettings ReadSettingsFile(const std::string& folder, bool* found) {
    SettingsFileRead read = InspectSettingsFile(folder);
    // An unreadable file gives the defaults and *found false, the same as a missing one; callers
    // that must tell them apart use InspectSettingsFile.
    bool there = read.state == SettingsFileState::kWhole || read.state == SettingsFileState::kShort;
    if (found != nullptr) *found = there;
    return there ? read.values : kDefaultSettings;
}

bool ChangeSettingsFile(const std::string& folder, const bool given[4],
                        const FilterSettings& wanted, FilterSettings* result, std::string* warning,
                        std::string* error) {
    // The folder has to exist before the lock, which on Windows is a file inside it.
    if (!MakeFolders(folder, error)) return false;
    std::intptr_t lock = 0;
    if (!HoldFileLock(folder, &lock, error)) return false;
    // Read only once the lock is held: values read earlier could miss another process's change,
    // and the write below would undo it.
    SettingsFileRead read = InspectSettingsFile(folder);
    bool done = read.state != SettingsFileState::kUnreadable;
    if (!done) *error = read.error + "; not changed";
    if (done && read.state == SettingsFileState::kShort) {
        // The zeros that stand in for the missing bytes must not be written back as if the user
        // had chosen them.
        read.values = kDefaultSettings;
        *warning = folder + kSettingsFileName + ": " + std::to_string(read.length) +
                   " bytes long, not " + std::to_string(kSettingsFileBytes) +
                   ": taken as no file; the values not given are the defaults";
    }
    if (done) {
        *result = read.values;
        // Starts from the file's values and replaces just those marked in given. *result is filled
        // before the write, so it counts only when true is returned.
        for (int i = 0; i < 4; ++i) {
            if (given[i]) SetSettingValue(result, i, SettingValue(wanted, i));
        }
        done = WriteSettingsFile(folder, *result, error);
    }
    // Reached on failure as well, since from the lock on nothing returns early.
    ReleaseFileLock(lock);
    return done;
}

bool WriteSettingsFile(const std::string& folder, const FilterSettings& values,
                       std::string* error) {
    if (!MakeFolders(folder, error)) return false;
    unsigned char bytes[kSettingsFileBytes];
    for (int i = 0; i < 4; ++i) {
        // Unsigned, so that the shifts are well defined for negative values: 300 is written as 2C
        // 01 00 00.
        auto v = static_cast<std::uint32_t>(SettingValue(values, i));
        for (int k = 0; k < 4; ++k)
            bytes[4 * i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    return ReplaceWholeFile(folder + kSettingsFileName, bytes, sizeof bytes, error);
}

std::string SettingsFolderProblem(const std::string& folder) {
    if (folder.empty() || !IsSeparator(folder.back())) {
        return "settings folder " + folder + " does not end with a separator";
    }
    // The length is in UTF-8 bytes, counts the closing separator, and may equal the limit.
    if (folder.size() <= static_cast<size_t>(kMaxSettingsFolderLength)) return "";
    return "settings folder " + folder + " is " + std::to_string(folder.size()) +
           " bytes long; the module takes at most " + std::to_string(kMaxSettingsFolderLength);
}

std::string FirstOutOfBounds(const FilterSettings& values) {
    for (int i = 0; i < 4; ++i) {
        std::int32_t v = SettingValue(values, i);
        const SettingField& field = kSettingFields[i];
        // Both bounds are themselves allowed.
        if (v < field.range.lower || v > field.range.upper) {
            return std::string(field.key) + " must be " + std::to_string(field.range.lower) +
                   " to " + std::to_string(field.range.upper) + ", not " + std::to_string(v);
        }
    }
    return "";
}

bool MakeScratchFolder(const std::string& parent, const FilterSettings& values, std::string* folder,
                       std::string* error) {
    std::string made;
    // The parent gets its separator here because MakePrivateFolder appends the new name directly.
    if (!MakePrivateFolder(WithTrailingSeparator(parent), &made, error)) return false;
    made = WithTrailingSeparator(made);
    std::string problem = SettingsFolderProblem(made);
    if (problem.empty() && WriteSettingsFile(made, values, &problem)) {
        *folder = made;
        return true;
    }
    // Nothing is left behind on failure, and *folder is not set.
    RemoveScratchFolder(made);
    *error = problem;
    return false;
}

void RemoveScratchFolder(const std::string& folder) {
    // The file goes first, as a folder with something in it cannot be removed.
    RemoveFileAt(folder + kSettingsFileName);
    RemoveEmptyFolder(folder);
}
