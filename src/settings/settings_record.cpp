// settings_record.cpp: the module's one settings record and the values it starts a folder with.
#include "settings/settings.h"

// In read-only data: a load copies it over the record, nothing ever writes to it.
const FilterSettings kDefaultSettings = {12, 12, 50, 1};

// Static storage, so all four fields are 0 from the module's load until the first load of the file.
FilterSettings g_settings;
