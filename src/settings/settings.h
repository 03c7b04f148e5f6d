// settings.h: the module's settings record and its file: where the file lives, loading and saving.
//
// The record's layout, the file's name, the defaults and the dialog's bounds are in
// settings_format.h, which the host shares.
#pragma once

#include "contract/settings_format.h"

extern FilterSettings g_settings;  // all zero until the first load

// Builds folder + kSettingsFileName in path (kSettingsPathBytes). Returns 0, leaving path
// untouched, when the folder text is too long to fit; 1 otherwise.
int SettingsPath(const char* folder, char* path);

// Fills g_settings from the folder's file, or with kDefaultSettings when it cannot be opened (a
// folder text too long for the path counts as such). A file shorter than the record fills only its
// first bytes and leaves the rest as they were. Always returns 1; never creates the file.
int LoadSettings(const char* folder);

// Writes g_settings to the folder's file, creating or truncating it. Returns 1 when the whole
// record was written; 0 when the folder text is too long (nothing is touched), when the file
// cannot be created (a read-only file, a missing folder), or when the write falls short (the file
// is then already truncated). The record is never changed.
int SaveSettings(const char* folder);
