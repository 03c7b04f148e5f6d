// setting_fields.h: the four settings as every front door of ours shows them: the command line's
// options and --help, the manual page's check, both GIMP procedures and their dialogs, and the page
// (web/CMakeLists.txt reads this table when it fills in the page's controls).
//
// The words are said once, here, so that a setting is called the same everywhere; the module's own
// dialog keeps its resource text, whose labels these are. The bounds and the defaults are the
// module's (contract/settings_format.h) and are only pointed at. The rows are in the record's
// order, which is the file's. The page's build reads the rows with a pattern: each keeps its four
// words as plain string literals, then the range's name and the field.
#pragma once

#include <cstdint>
#include <string>

#include "contract/settings_format.h"

struct SettingField {
    const char* key;    // the option, the procedure's argument and the page's control: "width"
    const char* label;  // what a dialog or the page calls it: "Width"
    const char* unit;   // what its number counts: "px", "%", "passes"
    const char* help;   // one sentence saying what it does
    SettingRange range;
    std::int32_t FilterSettings::*member;
};

inline constexpr SettingField kSettingFields[4] = {
    {"width", "Width", "px", "How many pixels wide the bevel's bands at the left and right are.",
     kFrameRange, &FilterSettings::frameWidth},
    {"height", "Height", "px", "How many pixels high the bevel's bands at the top and bottom are.",
     kFrameRange, &FilterSettings::frameHeight},
    {"tone", "Tone", "%",
     "How strongly the bevel is mixed into the picture; 0 leaves it as it was.", kToneRange,
     &FilterSettings::tone},
    {"blur", "Blur", "passes", "How many smoothing passes soften the bevel's edges.", kBlurRange,
     &FilterSettings::blur},
};

// The value a missing settings file gives the field.
constexpr std::int32_t SettingDefault(const SettingField& field) {
    return kDefaultSettings.*field.member;
}

// The record's fields by their row in the table (0 width, 1 height, 2 tone, 3 blur).
std::int32_t SettingValue(const FilterSettings& values, int index);
void SetSettingValue(FilterSettings* values, int index, std::int32_t value);

// The bounds, unit and default before the help, for a text that has no field of its own for them
// (--help, the manual page, GIMP 2.10's procedure browser): "1 to 100 px, default 12. How ...".
std::string SettingSummary(const SettingField& field);
