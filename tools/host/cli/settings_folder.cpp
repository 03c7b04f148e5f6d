// settings_folder.cpp: the folder rules and the warning about odd settings files.
#include "settings_folder.h"

#include <cstdio>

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
    std::string path = folder + kSettingsFileName;
    FILE* file = OpenFileForReading(path);
    if (file == nullptr) return "";
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    std::fclose(file);
    std::string odd;
    if (length != kSettingsFileBytes) {
        odd = std::to_string(length) + " bytes long, not " + std::to_string(kSettingsFileBytes);
    }
    FilterSettings values = ReadSettingsFile(folder);
    for (int i = 0; i < 4; ++i) {
        const SettingBound& bound = kSettingBounds[i];
        std::int32_t v = SettingValue(values, i);
        if (v >= bound.low && v <= bound.high) continue;
        odd += std::string(odd.empty() ? "" : "; ") + bound.name + " " + std::to_string(v) +
               " (the options dialog keeps " + std::to_string(bound.low) + " to " +
               std::to_string(bound.high) + ")";
    }
    if (odd.empty()) return "";
    return path + ": " + odd;
}
