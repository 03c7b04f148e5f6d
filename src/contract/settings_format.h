// settings_format.h: the four settings as every reader of their file sees them: the record's
// layout and size, the file's name and the longest folder text, the values a missing file stands
// for, and the bounds the options dialog keeps.
//
// Constants and the record's equality, stated here once: the module, its dialog and the host
// (which links none of the module's code) all include this header. The record is the file's memory
// image: four 32-bit signed integers, little-endian on every target the module runs on, no header,
// magic or version. Values are taken as stored; only the options dialog keeps them within its
// bounds.
#pragma once

#include <cstdint>

struct FilterSettings {
    std::int32_t frameWidth;   // columns drawn at the left and at the right
    std::int32_t frameHeight;  // rows drawn at the top and at the bottom
    std::int32_t tone;         // strength of the mix, in percent
    std::int32_t blur;         // number of smoothing passes
};

constexpr int kSettingsFileBytes = 16;
static_assert(sizeof(FilterSettings) == kSettingsFileBytes,
              "the settings file is the record's memory image");

// Whether two records hold the same four values.
constexpr bool SameSettings(const FilterSettings& a, const FilterSettings& b) {
    return a.frameWidth == b.frameWidth && a.frameHeight == b.frameHeight && a.tone == b.tone &&
           a.blur == b.blur;
}

// The file's name; the host's folder text comes straight before it.
constexpr char kSettingsFileName[] = "tavrel.dat";

// The module builds the file's path in a buffer of kSettingsPathBytes, so the longest folder text
// it takes is what the file name and its zero byte leave of that buffer.
constexpr int kSettingsPathBytes = 256;
constexpr int kMaxSettingsFolderLength = kSettingsPathBytes - int(sizeof(kSettingsFileName));

// What a folder without a settings file gives. In read-only data: a load copies it over the
// record, nothing ever writes to it.
inline constexpr FilterSettings kDefaultSettings = {12, 12, 50, 1};

// The bounds, both included, that the options dialog keeps a setting within while the user edits
// it. The record and the file enforce none of them.
struct SettingRange {
    std::int32_t lower;
    std::int32_t upper;
};
constexpr SettingRange kFrameRange = {1, 100};  // frameWidth and frameHeight alike
constexpr SettingRange kToneRange = {0, 100};
constexpr SettingRange kBlurRange = {0, 10};
