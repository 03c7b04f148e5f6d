// stored_settings.h: the settings file as the suites state it, four values in file order, written
// and read through the host kit's settings store (hostkit/settings_store.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

using StoredSettings = std::array<std::int32_t, 4>;

void StoreSettings(const std::string& folder, const StoredSettings& settings);
// The four values of the folder's file; a file of another length fails the calling test.
StoredSettings SavedSettings(const std::string& folder);
std::string SettingsFilePath(const std::string& folder);
