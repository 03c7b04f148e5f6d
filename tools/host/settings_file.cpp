// settings_file.cpp: the settings file and the folder rules.
#include "settings_file.h"

#include <cstdio>
#include <cstdlib>

#include "file_system.h"
#include "safe_output.h"

const SettingBound kSettingBounds[4] = {{"width", kFrameRange.lower, kFrameRange.upper},
                                        {"height", kFrameRange.lower, kFrameRange.upper},
                                        {"tone", kToneRange.lower, kToneRange.upper},
                                        {"blur", kBlurRange.lower, kBlurRange.upper}};
const SettingsValues kDefaultValues = {{kDefaultSettings.frameWidth, kDefaultSettings.frameHeight,
                                        kDefaultSettings.tone, kDefaultSettings.blur}};

namespace {

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The platform's place for a user's configuration, or "".
std::string UserSettingsFolder() {
#ifdef _WIN32
    std::string appData = EnvironmentText("APPDATA");
    if (appData.empty()) return "";
    return WithTrailingSeparator(appData) + "Button\\";
#else
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base-directory rules say.
    std::string config = EnvironmentText("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/') return WithTrailingSeparator(config) + "button/";
    std::string home = EnvironmentText("HOME");
    if (home.empty()) return "";
    return WithTrailingSeparator(home) + ".config/button/";
#endif
}

}  // namespace

bool ResolveSettingsFolder(const std::string& given, std::string* folder, std::string* error) {
    std::string chosen = given.empty() ? UserSettingsFolder() : WithTrailingSeparator(given);
    if (chosen.empty()) {
#ifdef _WIN32
        *error = "no settings folder: APPDATA is not set; pass --settings DIR";
#else
        *error = "no settings folder: neither XDG_CONFIG_HOME nor HOME is set; pass --settings DIR";
#endif
        return false;
    }
    if (chosen.size() > static_cast<size_t>(kMaxSettingsFolderLength)) {
        *error = "settings folder " + chosen + " is " + std::to_string(chosen.size()) +
                 " bytes long; the module takes at most " +
                 std::to_string(kMaxSettingsFolderLength);
        return false;
    }
    *folder = chosen;
    return true;
}

SettingsValues ReadSettingsFile(const std::string& folder, bool* found) {
    FILE* file = std::fopen((folder + kSettingsFileName).c_str(), "rb");
    *found = file != nullptr;
    if (file == nullptr) return kDefaultValues;
    unsigned char bytes[kSettingsFileBytes] = {};
    std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    SettingsValues values;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t v = std::uint32_t(bytes[4 * i]) | std::uint32_t(bytes[4 * i + 1]) << 8 |
                          std::uint32_t(bytes[4 * i + 2]) << 16 |
                          std::uint32_t(bytes[4 * i + 3]) << 24;
        values.value[i] = static_cast<std::int32_t>(v);
    }
    return values;
}

std::string OddSettingsText(const std::string& folder) {
    std::string path = folder + kSettingsFileName;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "";
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    std::fclose(file);
    std::string odd;
    if (length != kSettingsFileBytes) {
        odd = std::to_string(length) + " bytes long, not " + std::to_string(kSettingsFileBytes);
    }
    bool found = false;
    SettingsValues values = ReadSettingsFile(folder, &found);
    for (int i = 0; i < 4; ++i) {
        const SettingBound& bound = kSettingBounds[i];
        if (values.value[i] >= bound.low && values.value[i] <= bound.high) continue;
        odd += std::string(odd.empty() ? "" : "; ") + bound.name + " " +
               std::to_string(values.value[i]) + " (the options dialog keeps " +
               std::to_string(bound.low) + " to " + std::to_string(bound.high) + ")";
    }
    if (odd.empty()) return "";
    return path + ": " + odd;
}

bool WriteSettingsFile(const std::string& folder, const SettingsValues& values,
                       std::string* error) {
    if (!MakeFolders(folder, error)) return false;
    unsigned char bytes[kSettingsFileBytes];
    for (int i = 0; i < 4; ++i) {
        auto v = static_cast<std::uint32_t>(values.value[i]);
        for (int k = 0; k < 4; ++k)
            bytes[4 * i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    SafeOutput output;
    if (!OpenSafeOutput(folder + kSettingsFileName, &output, error)) return false;
    std::fwrite(bytes, 1, sizeof bytes, output.file);
    return CommitSafeOutput(&output, error);
}
