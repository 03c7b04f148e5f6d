// settings_path.cpp: where a folder's settings file lives.
#include <cstring>

#include "settings/settings.h"

// The folder text is used as the host gives it: the host ends it with a separator, so nothing is
// inserted, trimmed or changed. A text too long for the buffer is refused before anything is
// copied, so a caller's buffer is never overrun; measuring stops one byte past the limit, which is
// all it takes to know.
int SettingsPath(const char* folder, char* path) {
    std::size_t length = 0;
    while (length <= kMaxSettingsFolderLength && folder[length] != '\0')
        ++length;
    if (length > kMaxSettingsFolderLength) return 0;

    std::memcpy(path, folder, length);
    std::memcpy(path + length, kSettingsFileName, sizeof(kSettingsFileName));
    return 1;
}
