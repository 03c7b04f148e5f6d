// settings_command.cpp: shows or changes the four settings without the module, by reading and
// writing the settings file itself.
#include <cstdio>

#include "host/cli/commands.h"
#include "host/cli/exit_codes.h"
#include "host/cli/settings_folder.h"
#include "host/os/host_os.h"

namespace {

void PrintSettings(const std::string& folder, const FilterSettings& values, bool found) {
    WriteText(stdout, "folder " + folder + (found ? "" : " (no settings file: defaults)") + "\n");
    for (int i = 0; i < 4; ++i) {
        std::printf("%s %d\n", kSettingFields[i].key, static_cast<int>(SettingValue(values, i)));
    }
}

}  // namespace

int RunSettingsCommand(const CommandLine& line) {
    std::string folder, error;
    if (!ResolveSettingsFolder(line.settingsDir, &folder, &error)) return ReportUsage(error);
    bool change = false;
    FilterSettings wanted = {};
    for (int i = 0; i < 4; ++i) {
        if (!line.valueGiven[i]) continue;
        SetSettingValue(&wanted, i, line.value[i]);
        change = true;
    }
    FilterSettings values = kDefaultSettings;
    bool found = true;
    if (change) {
        std::string warning;
        if (!ChangeSettingsFile(folder, line.valueGiven, wanted, &values, &warning, &error)) {
            ReportError(error);
            return kExitFailed;
        }
        if (!warning.empty()) ReportError("warning: " + warning);
    } else {
        SettingsFileRead read = InspectSettingsFile(folder);
        if (read.state == SettingsFileState::kUnreadable) {
            ReportError(read.error);
            return kExitFailed;
        }
        found = read.state != SettingsFileState::kMissing;
        values = read.values;
    }
    std::string odd = OddSettingsText(folder);
    if (!odd.empty()) ReportError("warning: " + odd + "; the module takes these as they are");
    PrintSettings(folder, values, found);
    return kExitDone;
}
