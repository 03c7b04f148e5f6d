// settings.h: the filter's four settings, their defaults and their 16-byte file.
//
// The record is the file's memory image: four 32-bit signed integers, little-endian on every
// target the module runs on, no header. Values are taken as stored; only the options dialog keeps
// them within its bounds.
#pragma once

#include <cstdint>

struct FilterSettings {
    std::int32_t frameWidth;   // columns drawn at the left and at the right
    std::int32_t frameHeight;  // rows drawn at the top and at the bottom
    std::int32_t tone;         // strength of the mix, in percent
    std::int32_t blur;         // number of smoothing passes
};
static_assert(sizeof(FilterSettings) == 16, "the settings file is the record's memory image");

extern const FilterSettings kDefaultSettings;  // 12, 12, 50, 1
extern FilterSettings g_settings;              // all zero until the first load

// The longest folder text whose path, with the file name and its zero byte, fits the path buffer.
constexpr int kSettingsPathBytes = 256;
constexpr int kMaxSettingsFolderLength = 245;

// Builds folder + "tavrel.dat" in path (kSettingsPathBytes). Returns 0, leaving path untouched,
// when the folder text is too long to fit; 1 otherwise.
int SettingsPath(const char* folder, char* path);

// Fills g_settings from the folder's file, or with kDefaultSettings when it cannot be opened (a
// folder text too long for the path counts as such). A file shorter than the record fills only its
// first bytes and leaves the rest as they were. Always returns 1; never creates the file.
int LoadSettings(const char* folder);

// Writes g_settings to the folder's file, creating or truncating it. Returns 1 when all 16 bytes
// were written; 0 when the folder text is too long (nothing is touched), when the file cannot be
// created (a read-only file, a missing folder), or when the write falls short (the file is then
// already truncated). The record is never changed.
int SaveSettings(const char* folder);
