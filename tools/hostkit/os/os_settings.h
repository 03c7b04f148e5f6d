// os_settings.h: what each platform's file (settings_posix.cpp, settings_windows.cpp) gives
// settings_store.cpp beyond settings_store.h's UserSettingsFolder.
#pragma once

#include <string>

// Creates a new folder under parent (ending with a separator) that only this user can enter;
// false with "cannot create a folder for the filter's settings in PARENT: REASON".
bool MakePrivateFolder(const std::string& parent, std::string* made, std::string* error);

// Removes a folder that holds nothing.
void RemoveEmptyFolder(const std::string& folder);
