// settings_folder.h: which settings folder a command uses, and what the host says about a
// settings file the options dialog could not have written. The file itself is the host kit's
// (hostkit/settings_store.h).
#pragma once

#include <string>

#include "hostkit/settings_store.h"

// The folder to use: given (from --settings) when not empty, else the user's configuration folder
// for the platform. It ends with a separator. false with a usage message when there is none or it
// is too long for the module.
bool ResolveSettingsFolder(const std::string& given, std::string* folder, std::string* error);

// What is odd about the settings file, for a warning: the file's path, then its length when it is
// not kSettingsFileBytes and each value outside the options dialog's bounds, as the module will
// take it. "" when there is no file or the dialog could have written it.
std::string OddSettingsText(const std::string& folder);
