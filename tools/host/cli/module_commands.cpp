// module_commands.cpp: the commands that only talk to the module: its title and its dialog.
#include <cstdio>

#include "host/cli/commands.h"
#include "host/cli/exit_codes.h"
#include "host/cli/settings_folder.h"
#include "host/os/host_os.h"
#include "hostkit/file_paths.h"
#include "hostkit/filter_module.h"

namespace {

bool LoadChosenModule(const CommandLine& line, FilterModule* module) {
    std::string error;
    std::string path = line.modulePath.empty() ? DefaultModulePath() : line.modulePath;
    if (LoadFilterModule(path, module, &error)) return true;
    if (line.modulePath.empty() && !PathExists(path)) {
        error += " (looked for it at " + DefaultModulePlaces() + "; --module PATH names another)";
    }
    ReportError(error);
    return false;
}

}  // namespace

int RunTitleCommand(const CommandLine& line) {
    FilterModule module;
    if (!LoadChosenModule(line, &module)) return kExitFailed;
    WriteText(stdout, FilterTitle(module) + "\n");
    UnloadFilterModule(&module);
    return kExitDone;
}

int RunOptionsCommand(const CommandLine& line) {
    std::string folder, error;
    if (!ResolveSettingsFolder(line.settingsDir, &folder, &error)) return ReportUsage(error);
    if (!OptionsDialogShown()) {
        ReportError(
            "the options dialog needs Windows; use 'button-host settings' to see or change the "
            "settings in " +
            folder);
        return kExitFailed;
    }
    FilterModule module;
    if (!LoadChosenModule(line, &module)) return kExitFailed;
    // The module saves into the folder only when it exists.
    if (!MakeFolders(folder, &error)) {
        ReportError(error);
        UnloadFilterModule(&module);
        return kExitFailed;
    }
    // A console program has no window of its own to own the dialog.
    bool shown = ShowFilterOptions(module, nullptr, folder, &error);
    UnloadFilterModule(&module);
    if (!shown) {
        ReportError(error);
        return kExitFailed;
    }
    SettingsFileRead read = InspectSettingsFile(folder);
    if (read.state == SettingsFileState::kUnreadable) {
        ReportError(read.error);
        return kExitFailed;
    }
    FilterSettings values = read.values;
    bool found = read.state != SettingsFileState::kMissing;
    WriteText(stdout, "folder " + folder + (found ? "" : " (no settings file: defaults)") + "\n");
    for (int i = 0; i < 4; ++i) {
        std::printf("%s %d\n", kSettingFields[i].key, static_cast<int>(SettingValue(values, i)));
    }
    return kExitDone;
}
