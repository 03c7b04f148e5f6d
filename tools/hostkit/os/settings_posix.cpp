// settings_posix.cpp: the user's settings folder by the XDG base-directory rules, and private
// folders through mkdtemp.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "file_paths.h"
#include "os/os_settings.h"
#include "settings_store.h"

namespace {

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string UserSettingsFolderHint() {
    return "$XDG_CONFIG_HOME/button/ or ~/.config/button/";
}

std::string UserSettingsFolder(std::string* why) {
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base-directory rules say.
    std::string config = EnvironmentText("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/') return WithTrailingSeparator(config) + "button/";
    std::string home = EnvironmentText("HOME");
    if (!home.empty()) return WithTrailingSeparator(home) + ".config/button/";
    *why = "neither XDG_CONFIG_HOME nor HOME is set";
    return "";
}

bool MakePrivateFolder(const std::string& parent, std::string* made, std::string* error) {
    std::string pattern = parent + "button-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        *error = "cannot create a folder for the filter's settings in " + parent + ": " +
                 ErrorText(errno);
        return false;
    }
    *made = pattern;
    return true;
}

void RemoveEmptyFolder(const std::string& folder) {
    rmdir(folder.c_str());
}
