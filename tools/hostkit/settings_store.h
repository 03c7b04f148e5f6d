// settings_store.h: the module's settings file as every host of ours reads and writes it, the
// options dialog's bounds that hosts apply as well (with the settings' table, setting_fields.h),
// and the folders the file lives in.
//
// The file's layout, name and folder limit, the defaults and the bounds are the module's own
// (contract/settings_format.h): sixteen bytes, the record's four values as 32-bit little-endian
// integers. The module reads the file at the start of every run from the folder text the host
// passes, which ends with a separator and is no longer than kMaxSettingsFolderLength. A run with
// values other than the user's gets a private folder of its own holding them, so that the user's
// file stays as it was.
#pragma once

#include <cstdint>
#include <string>

#include "contract/settings_format.h"
#include "hostkit/setting_fields.h"

// What reading folder's settings file found. kMissing: no file (nor, perhaps, the folder); kWhole:
// at least kSettingsFileBytes; kShort: fewer (a freshly loaded module then reads zeros after them);
// kUnreadable: something is there that cannot be read (a folder that is a file, a file that is a
// folder or a FIFO, no permission), *error saying what and why.
enum class SettingsFileState { kMissing, kWhole, kShort, kUnreadable };
struct SettingsFileRead {
    SettingsFileState state = SettingsFileState::kMissing;
    FilterSettings values = kDefaultSettings;  // as a freshly loaded module takes them
    long long length = 0;                      // the file's length in bytes
    std::string error;                         // kUnreadable: "PATH: ..." with the real cause
};
SettingsFileRead InspectSettingsFile(const std::string& folder);

// A change to some of the values, read, changed and written back under a lock (on the folder, or on
// FOLDER + kSettingsFileName + ".lock" on Windows), so that changes made at the same time by other
// processes all land. An unreadable file is an error; a short one is taken as no file (the
// values not given come from the defaults), which *warning (when not empty) then says. The folder
// is created when missing. false with a message; *result holds the values written.
bool ChangeSettingsFile(const std::string& folder, const bool given[4],
                        const FilterSettings& wanted, FilterSettings* result, std::string* warning,
                        std::string* error);

// The values a freshly loaded module would read from folder: the file's bytes over zeros (a short
// file leaves zeros, as in a freshly loaded module), or kDefaultSettings when there is no file.
// *found (when given) says whether there was a file.
FilterSettings ReadSettingsFile(const std::string& folder, bool* found = nullptr);

// Creates the folder (and its parents) when missing and replaces the file whole, never leaving
// part of one. false with a message naming the folder or the file.
bool WriteSettingsFile(const std::string& folder, const FilterSettings& values, std::string* error);

// "" when the module can take the folder text: it ends with a separator and is short enough; else
// "settings folder FOLDER is N bytes long; the module takes at most M".
std::string SettingsFolderProblem(const std::string& folder);

// "" when every value lies within the dialog's bounds; else "NAME must be LOW to HIGH, not V" for
// the first that does not.
std::string FirstOutOfBounds(const FilterSettings& values);

// The platform's folder for a user's settings (XDG_CONFIG_HOME or ~/.config on Linux, APPDATA on
// Windows) with "button" at its end and a separator after it, or "" with *why saying which
// variables are not set.
std::string UserSettingsFolder(std::string* why);
// How help texts name that folder: "$XDG_CONFIG_HOME/button/ or ~/.config/button/", or
// "%APPDATA%\Button\".
std::string UserSettingsFolderHint();

// A fresh folder under parent holding a settings file with values; its path ends with a
// separator. false with a message. RemoveScratchFolder removes the file and the folder.
bool MakeScratchFolder(const std::string& parent, const FilterSettings& values, std::string* folder,
                       std::string* error);
void RemoveScratchFolder(const std::string& folder);
