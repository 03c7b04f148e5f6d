// settings_file.h: the module's settings file as the host reads and writes it, and the folder it
// lives in.
//
// The file, "tavrel.dat", is four 32-bit signed little-endian integers and nothing else: frame
// width, frame height, tone, blur. The module reads it at the start of every run from the folder
// text the host passes, which must end with a separator and be at most 245 bytes long.
#pragma once

#include <cstdint>
#include <string>

struct SettingsValues {
    std::int32_t value[4];  // in file order: width, height, tone, blur
};

enum SettingIndex { kWidth = 0, kHeight = 1, kTone = 2, kBlur = 3 };

// The options dialog's bounds, which the settings command applies as well.
struct SettingBound {
    const char* name;  // as in the command line's --NAME
    int low;
    int high;
};
extern const SettingBound kSettingBounds[4];
extern const SettingsValues kDefaultValues;  // 12, 12, 50, 1

constexpr int kMaxFolderBytes = 245;
extern const char kSettingsFileName[];  // "tavrel.dat"

// The folder to use: given (from --settings) when not empty, else the user's configuration folder
// for the platform. It ends with a separator. false with a usage message when there is none or it
// is too long for the module.
bool ResolveSettingsFolder(const std::string& given, std::string* folder, std::string* error);

// The values a run would use: the file's bytes over zeros, as a freshly loaded module reads a
// file shorter than 16 bytes, or the defaults when there is no file. *found tells which.
SettingsValues ReadSettingsFile(const std::string& folder, bool* found);

// Creates the folder when missing and writes the 16 bytes through a temporary file. false with a
// message naming the file.
bool WriteSettingsFile(const std::string& folder, const SettingsValues& values, std::string* error);
