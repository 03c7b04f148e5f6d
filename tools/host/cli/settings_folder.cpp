// settings_folder.cpp: the folder rules and the warning about odd settings files.
#include "host/cli/settings_folder.h"

#include "hostkit/file_paths.h"

bool ResolveSettingsFolder(const std::string& given, std::string* folder, std::string* error) {
    std::string why;
    std::string chosen = given.empty() ? UserSettingsFolder(&why) : WithTrailingSeparator(given);
    if (chosen.empty()) {
        *error = "no settings folder: " + why + "; pass --settings DIR";
        return false;
    }
    std::string problem = SettingsFolderProblem(chosen);
    if (!problem.empty()) {
        *error = problem;
        return false;
    }
    *folder = chosen;
    return true;
}

std::string OddSettingsText(const std::string& folder) {
    SettingsFileRead read = InspectSettingsFile(folder);
    if (read.state == SettingsFileState::kMissing || read.state == SettingsFileState::kUnreadable) {
        return "";
    }
    std::string odd;
    if (read.length != kSettingsFileBytes) {
        odd =
            std::to_string(read.length) + " bytes long, not " + std::to_string(kSettingsFileBytes);
    }
    for (int i = 0; i < 4; ++i) {
        const SettingField& field = kSettingFields[i];
        std::int32_t v = SettingValue(read.values, i);
        if (v >= field.range.lower && v <= field.range.upper) continue;
        odd += std::string(odd.empty() ? "" : "; ") + field.key + " " + std::to_string(v) +
               " (the options dialog keeps " + std::to_string(field.range.lower) + " to " +
               std::to_string(field.range.upper) + ")";
    }
    if (odd.empty()) return "";
    return folder + kSettingsFileName + ": " + odd;
}
