// stored_settings.cpp: the suites' settings files, through the host kit.
#include "support/stored_settings.h"

#include <gtest/gtest.h>

#include "hostkit/settings_store.h"
#include "support/test_files.h"

std::string SettingsFilePath(const std::string& folder) {
    return folder + kSettingsFileName;
}

void StoreSettings(const std::string& folder, const StoredSettings& settings) {
    FilterSettings values = {};
    for (int i = 0; i < 4; ++i)
        SetSettingValue(&values, i, settings[i]);
    std::string error;
    EXPECT_TRUE(WriteSettingsFile(folder, values, &error)) << error;
}

StoredSettings SavedSettings(const std::string& folder) {
    EXPECT_EQ(ReadFileBytes(SettingsFilePath(folder)).size(), std::size_t(kSettingsFileBytes))
        << "the settings file's length";
    FilterSettings values = ReadSettingsFile(folder);
    StoredSettings settings;
    for (int i = 0; i < 4; ++i)
        settings[i] = SettingValue(values, i);
    return settings;
}
