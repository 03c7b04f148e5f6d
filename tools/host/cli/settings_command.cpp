// settings_command.cpp: shows or changes the four settings without the module, by reading and
// writing the settings file itself.
#include <cstdio>

#include "commands.h"
#include "exit_codes.h"
#include "os/host_os.h"
#include "settings_folder.h"

namespace {

void PrintSettings(const std::string& folder, const FilterSettings& values, bool found) {
    WriteText(stdout, "folder " + folder + (found ? "" : " (no settings file: defaults)") + "\n");
    for (int i = 0; i < 4; ++i) {
        std::printf("%s %d\n", kSettingBounds[i].name, static_cast<int>(SettingValue(values, i)));
    }
}

}  // namespace

int RunSettingsCommand(const CommandLine& line) {
    std::string folder, error;
    if (!ResolveSettingsFolder(line.settingsDir, &folder, &error)) return ReportUsage(error);
    bool found = false;
    FilterSettings values = ReadSettingsFile(folder, &found);
    bool change = false;
    for (int i = 0; i < 4; ++i) {
        if (!line.valueGiven[i]) continue;
        SetSettingValue(&values, i, line.value[i]);
        change = true;
    }
    if (change) {
        if (!WriteSettingsFile(folder, values, &error)) {
            ReportError(error);
            return kExitFailed;
        }
        found = true;
    }
    std::string odd = OddSettingsText(folder);
    if (!odd.empty()) ReportError("warning: " + odd + "; the module takes these as they are");
    PrintSettings(folder, values, found);
    return kExitDone;
}
