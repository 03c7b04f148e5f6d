// setting_label.cpp: a setting's label as GIMP's dialogs show it.
#include "setting_label.h"

std::string DialogLabel(const SettingField& field) {
    return std::string("_") + field.label + " (" + field.unit + ")";
}
