// module_commands.cpp: the commands that only talk to the module: its title and its dialog.
#include <cstdio>

#include "commands.h"
#include "exit_codes.h"
#include "file_system.h"
#include "module_loader.h"
#include "settings_file.h"

namespace {

bool LoadChosenModule(const CommandLine& line, HostModule* module) {
    std::string error;
    std::string path = line.modulePath.empty() ? DefaultModulePath() : line.modulePath;
    if (LoadHostModule(path, module, &error)) return true;
    ReportError(error);
    return false;
}

}  // namespace

int RunTitleCommand(const CommandLine& line) {
    HostModule module;
    if (!LoadChosenModule(line, &module)) return kExitFailed;
    std::printf("%s\n", ModuleTitle(module).c_str());
    UnloadHostModule(&module);
    return kExitDone;
}

int RunOptionsCommand(const CommandLine& line) {
    std::string folder, error;
    if (!ResolveSettingsFolder(line.settingsDir, &folder, &error)) return ReportUsage(error);
#ifdef _WIN32
    HostModule module;
    if (!LoadChosenModule(line, &module)) return kExitFailed;
    // The module saves into the folder only when it exists.
    if (!MakeFolders(folder, &error)) {
        ReportError(error);
        UnloadHostModule(&module);
        return kExitFailed;
    }
    // A console program has no window of its own to own the dialog.
    module.options(nullptr, folder.c_str());
    UnloadHostModule(&module);
    bool found = false;
    SettingsValues values = ReadSettingsFile(folder, &found);
    std::printf("folder %s%s\n", folder.c_str(), found ? "" : " (no settings file: defaults)");
    for (int i = 0; i < 4; ++i) {
        std::printf("%s %d\n", kSettingBounds[i].name, static_cast<int>(values.value[i]));
    }
    return kExitDone;
#else
    ReportError(
        "the options dialog needs Windows; use 'button-host settings' to see or change the "
        "settings in " +
        folder);
    return kExitFailed;
#endif
}
