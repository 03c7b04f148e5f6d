// setting_label.h: what GIMP's dialogs (both plug-ins') call a setting, from the settings' table.
#pragma once

#include <string>

#include "hostkit/setting_fields.h"

// The setting's label and its unit, "_Width (px)", with its first letter as the mnemonic: the four
// labels start with letters of their own, which none of the dialogs' buttons take.
std::string DialogLabel(const SettingField& field);
