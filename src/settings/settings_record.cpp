// settings_record.cpp: the module's one settings record.
#include "settings/settings.h"

// Static storage, so all four fields are 0 from the module's load until the first load of the file.
FilterSettings g_settings;
