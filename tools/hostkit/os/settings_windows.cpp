// settings_windows.cpp: the user's settings folder under APPDATA, and private folders in the
// temporary folder given.
#include <direct.h>
#include <process.h>

#include <cerrno>
#include <cstdlib>

#include "file_paths.h"
#include "os/os_settings.h"
#include "settings_store.h"

std::string UserSettingsFolderHint() {
    return "%APPDATA%\\Button\\";
}

std::string UserSettingsFolder(std::string* why) {
    const char* appData = std::getenv("APPDATA");
    if (appData != nullptr && appData[0] != 0) {
        return WithTrailingSeparator(appData) + "Button\\";
    }
    *why = "APPDATA is not set";
    return "";
}

bool MakePrivateFolder(const std::string& parent, std::string* made, std::string* error) {
    // A per-user temporary folder is private already; the name only has to be new.
    int reason = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name =
            parent + "button-" + std::to_string(_getpid()) + "-" + std::to_string(attempt);
        if (_mkdir(name.c_str()) == 0) {
            *made = name;
            return true;
        }
        reason = errno;
        if (reason != EEXIST) break;
    }
    *error =
        "cannot create a folder for the filter's settings in " + parent + ": " + ErrorText(reason);
    return false;
}

void RemoveEmptyFolder(const std::string& folder) {
    _rmdir(folder.c_str());
}
