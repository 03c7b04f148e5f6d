// settings_store.h: the module's settings file as the plug-in reads and writes it, the dialog's
// bounds as the procedure's arguments must keep them, and the private folders that the preview
// and the non-interactive runs hand the module.
//
// The file's layout, name, folder limit, defaults and bounds are the module's own
// (settings/settings_format.h). The module reads the file from the folder it is given at the start
// of every run, so a run with values other than the user's gets a folder of its own holding them,
// and the user's file stays as it was.
#pragma once

#include <string>

#include "settings/settings_format.h"

// The values a freshly loaded module would read from folder (ending with '/'): the file's bytes
// over zeros, or kDefaultSettings when there is no file.
FilterSettings ReadSettingsFolder(const std::string& folder);

// Creates the folder (and its parents) when missing and writes the file through a temporary file
// renamed into place. false with a message naming the file.
bool WriteSettingsFolder(const std::string& folder, const FilterSettings& values,
                         std::string* error);

// "" when the folder text (ending with '/') is short enough for the module; else a message.
std::string FolderTooLong(const std::string& folder);

// "" when every value lies within the dialog's bounds; else a message naming the first that does
// not, with its bounds and the value given.
std::string OutOfBounds(const FilterSettings& values);

// A fresh folder under parent (a folder for temporary files) holding a settings file with values;
// its path ends with '/'. false with a message.
bool MakeScratchFolder(const std::string& parent, const FilterSettings& values, std::string* folder,
                       std::string* error);
// Removes the settings file and the folder MakeScratchFolder made.
void RemoveScratchFolder(const std::string& folder);
