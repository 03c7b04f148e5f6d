// settings_file.h: the module's settings file as the host reads and writes it, and the folder it
// lives in.
//
// The file's layout, name and folder limit, the defaults and the dialog's bounds are the module's
// own (settings/settings_format.h). The module reads the file at the start of every run from the
// folder text the host passes, which must end with a separator and be no longer than
// kMaxSettingsFolderLength.
#pragma once

#include <cstdint>
#include <string>

#include "settings/settings_format.h"

struct SettingsValues {
    std::int32_t value[4];  // in file order: width, height, tone, blur
};

// The options dialog's bounds, which the settings command applies as well.
struct SettingBound {
    const char* name;  // as in the command line's --NAME
    int low;
    int high;
};
extern const SettingBound kSettingBounds[4];
extern const SettingsValues kDefaultValues;  // kDefaultSettings in file order

// The folder to use: given (from --settings) when not empty, else the user's configuration folder
// for the platform. It ends with a separator. false with a usage message when there is none or it
// is too long for the module.
bool ResolveSettingsFolder(const std::string& given, std::string* folder, std::string* error);

// The values a run would use: the file's bytes over zeros, as a freshly loaded module reads a
// short file, or the defaults when there is no file. *found tells which.
SettingsValues ReadSettingsFile(const std::string& folder, bool* found);

// What is odd about the settings file, for a warning: the file's path, then its length when it is
// not kSettingsFileBytes and each value outside the options dialog's bounds, as the module will
// take it. "" when there is no file or the dialog could have written it.
std::string OddSettingsText(const std::string& folder);

// Creates the folder when missing and writes the whole file through a temporary file. false with a
// message naming the file.
bool WriteSettingsFile(const std::string& folder, const SettingsValues& values, std::string* error);
