// settings_windows.cpp: the user's settings folder under APPDATA, and private folders in the
// temporary folder given.
#include <process.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>

#include "file_paths.h"
#include "os/os_settings.h"
#include "os/wide_windows.h"
#include "settings_store.h"

std::string UserSettingsFolderHint() {
    return "%APPDATA%\\Button\\";
}

std::string UserSettingsFolder(std::string* why) {
    // The wide environment: the narrow one holds the ANSI form, '?' for a user name outside it.
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData != nullptr && appData[0] != 0) {
        return WithTrailingSeparator(Narrow(appData, wcslen(appData))) + "Button\\";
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
        if (CreateDirectoryW(WidePath(name).c_str(), nullptr)) {
            *made = name;
            return true;
        }
        reason = GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
        if (reason != EEXIST) break;
    }
    *error =
        "cannot create a folder for the filter's settings in " + parent + ": " + ErrorText(reason);
    return false;
}

void RemoveEmptyFolder(const std::string& folder) {
    RemoveDirectoryW(WidePath(folder).c_str());
}
