// setting_fields.cpp: the record's fields through the table, and a setting's one-line summary.
#include "hostkit/setting_fields.h"

std::int32_t SettingValue(const FilterSettings& values, int index) {
    return values.*kSettingFields[index].member;
}

void SetSettingValue(FilterSettings* values, int index, std::int32_t value) {
    values->*kSettingFields[index].member = value;
}

std::string SettingSummary(const SettingField& field) {
    return std::to_string(field.range.lower) + " to " + std::to_string(field.range.upper) + " " +
           field.unit + ", default " + std::to_string(SettingDefault(field)) + ". " + field.help;
}
